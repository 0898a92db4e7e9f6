import QtQuick
import Tessal

// A page whose content is not built yet: its name, centred.
Rectangle {
    property alias text: label.text

    color: AppPalette.canvas

    SafeLabel {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        elide: Text.ElideRight
        font.pixelSize: 15
        color: AppPalette.muted
    }
}
