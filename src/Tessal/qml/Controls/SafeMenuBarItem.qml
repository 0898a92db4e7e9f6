import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A menu title of the menu bar, drawn as plain text; a screen reader's Press opens it.
MenuBarItem {
    id: control

    font.pixelSize: 13
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        font: control.font
        elide: Text.ElideRight
        color: AppPalette.text
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 40
        implicitHeight: 28
        radius: 4
        color: control.down || control.highlighted ? AppPalette.selection : "transparent"
    }

    Accessible.name: text
    Accessible.onPressAction: if (enabled) triggered()
}
