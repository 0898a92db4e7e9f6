import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A full-width row of the sidebar frame ("New task", "Scheduled tasks"): a symbol in a
// 16-pixel column and its text, 32 pixels high, with the hover background and, while
// what it opens is shown, the selected one; its tool tip may name a shortcut.
AbstractButton {
    id: control

    property string symbol
    property string toolTipText: text
    property bool selected: false

    implicitHeight: 32
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    leftPadding: 8
    rightPadding: 8

    contentItem: Row {
        spacing: 8
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            symbol: control.symbol
            color: AppPalette.muted
            font.pixelSize: SidebarStyle.iconFont
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            IsolatedText.active: true
            color: AppPalette.text
            font.pixelSize: SidebarStyle.rowFont
            Accessible.ignored: true
        }
    }

    background: SidebarRowBackground {
        isSelected: control.selected
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.selected: selected
    Accessible.description: toolTipText
    Accessible.onPressAction: if (enabled) clicked()

    Loader {
        active: control.hovered && control.toolTipText.length > 0
        sourceComponent: SafeToolTip {
            text: control.toolTipText
            visible: true
        }
    }
}
