import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A menu item for any text, drawn as plain text with its keyboard shortcut (a plain
// text such as "Ctrl+N") at the trailing edge. A screen reader's Press triggers it; a
// disabled item reads "Unavailable" as its description.
MenuItem {
    id: control

    property string shortcutText: ""
    // A submenu's item is available only while its menu is.
    readonly property bool available: enabled && (subMenu === null || subMenu.enabled)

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
            color: control.available ? AppPalette.text : AppPalette.muted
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
    // Qt 6.4 reports no disabled state on the accessibility bus: a disabled item says so.
    Accessible.description: available ? shortcutText
                                    : [Texts.get("menuItemUnavailable", "Unavailable"), shortcutText]
                                          .filter(part => part.length > 0).join(", ")
    Accessible.onPressAction: {
        if (!enabled)
            return
        triggered()
        if (menu)
            menu.dismiss()
    }
}
