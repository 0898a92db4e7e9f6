import QtQuick
import Tessal

// The outline around the element a native action touched, 5 pixels outside it.
Item {
    Rectangle {
        anchors.fill: parent
        anchors.margins: 5
        radius: 6
        color: "transparent"
        border.color: AppPalette.controlAccent
        border.width: 3
    }
}
