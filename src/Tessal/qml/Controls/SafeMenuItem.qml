import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A menu item for any text, drawn as plain text with its keyboard shortcut (a plain
// text such as "Ctrl+N") at the trailing edge. A screen reader's Press triggers it.
MenuItem {
    id: control

    property string shortcutText: ""

    font.pixelSize: 13
    leftPadding: checkable ? 30 : 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6

    contentItem: Item {
        implicitWidth: Math.min(label.implicitWidth, 480)
                       + (shortcut.text.length > 0 ? shortcut.implicitWidth + 32 : 0)
        implicitHeight: Math.max(label.implicitHeight, shortcut.implicitHeight)

        Text {
            id: label
            anchors.left: parent.left
            anchors.right: shortcut.left
            anchors.rightMargin: shortcut.text.length > 0 ? 32 : 0
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            IsolatedText.active: true
            font: control.font
            elide: Text.ElideRight
            color: control.enabled ? AppPalette.text : AppPalette.muted
            Accessible.ignored: true
        }
        Text {
            id: shortcut
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: control.shortcutText
            textFormat: Text.PlainText
            font: control.font
            color: AppPalette.muted
            Accessible.ignored: true
        }
    }

    // A check mark before the text of a checkable item.
    indicator: IconGlyph {
        x: 8
        y: (control.height - height) / 2
        visible: control.checkable && control.checked
        symbol: "checkmark"
        font.pixelSize: 15
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: 4
        color: control.down || control.highlighted ? AppPalette.selection : "transparent"
    }

    Accessible.name: text
    Accessible.description: shortcutText
    Accessible.onPressAction: {
        if (!enabled)
            return
        triggered()
        if (menu)
            menu.dismiss()
    }
}
