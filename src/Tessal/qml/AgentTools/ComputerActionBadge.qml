import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The badge of a native action in the screen's top right corner: what was done, in
// one line. Shown in a window that never takes the focus or a click.
Rectangle {
    id: badge

    property string title

    radius: 14
    color: AppPalette.canvas
    border.color: AppPalette.controlAccent
    border.width: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: title

    Row {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        IconGlyph {
            symbol: "desktopcomputer"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 15
        }

        SafeLabel {
            objectName: "computerActionBadgeTitle"
            width: parent.width - 23
            anchors.verticalCenter: parent.verticalCenter
            text: badge.title
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
