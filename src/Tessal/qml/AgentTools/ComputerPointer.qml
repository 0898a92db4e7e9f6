import QtQuick
import Tessal

// The pointer marker on the element a native action touched: a 28-pixel accent ring with
// a thin light edge, open in the middle so that the element stays in sight. Decoration only.
Rectangle {
    property int ring: 4

    radius: width / 2
    color: "transparent"
    border.color: AppPalette.controlAccent
    border.width: ring
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: parent.ring - 1
        radius: width / 2
        color: "transparent"
        border.color: AppPalette.canvas
        border.width: 1
    }
}
