import QtQuick
import Tessal

// The pointer marker on the element a native action touched: a 28-pixel disc with an
// accent ring and a dot. Decoration only.
Rectangle {
    radius: width / 2
    color: AppPalette.canvas
    border.color: AppPalette.controlAccent
    border.width: 1.5
    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        width: parent.width * 0.36
        height: width
        radius: width / 2
        color: AppPalette.controlAccent
    }
}
