import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// One catalogue entry as a single button at least 76 pixels high: the avatar, the title
// on one line and the summary on up to two, and a plus at the trailing edge. Pressing
// anywhere on it runs `add`; a locked card does nothing.
AbstractButton {
    id: card

    property string title
    property string summary
    property bool isPenpot: false
    property bool isLocked: false

    signal add

    Layout.fillWidth: true
    Layout.minimumWidth: 280
    implicitHeight: Math.max(76, content.implicitHeight + 24)
    enabled: !isLocked
    opacity: enabled ? 1 : 0.4
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: title
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: summary
    Accessible.onPressAction: if (enabled) clicked()
    onClicked: card.add()

    contentItem: RowLayout {
        id: content
        spacing: 12
        PluginAvatar {
            isPenpot: card.isPenpot
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            SafeLabel {
                Layout.fillWidth: true
                text: card.title
                font.pixelSize: 14
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            SafeLabel {
                Layout.fillWidth: true
                text: card.summary
                color: AppPalette.muted
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                Accessible.ignored: true
            }
        }
        IconGlyph {
            symbol: "plus"
            font.pixelSize: 16
        }
    }
    background: Rectangle {
        radius: 8
        color: card.hovered ? AppPalette.raised : "transparent"
        border.width: card.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
}
