import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// A tile of the workspace tools: a symbol and a title on the surface colour, the whole
// tile a button; `toolTipText` is its help and accessible description.
AbstractButton {
    id: tile

    property string symbol
    property string toolTipText: ""
    property bool chevron: false

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 40
    leftPadding: 14
    rightPadding: 14
    opacity: enabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: toolTipText
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: RowLayout {
        spacing: 6
        IconGlyph {
            Layout.preferredWidth: 18
            symbol: tile.symbol
            color: AppPalette.muted
            font.pixelSize: 15
        }
        Text {
            Layout.fillWidth: true
            text: tile.text
            textFormat: Text.PlainText
            IsolatedText.active: true
            elide: Text.ElideRight
            color: AppPalette.text
            font.pixelSize: 13
            Accessible.ignored: true
        }
        IconGlyph {
            visible: tile.chevron
            symbol: "chevron.down"
            color: AppPalette.muted
            font.pixelSize: 13
        }
    }
    background: Rectangle {
        radius: 10
        color: tile.down ? AppPalette.raised : AppPalette.surface
        border.width: tile.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    // Disabled tiles keep their help: the hover area stays live.
    HoverHandler {
        id: hover
        enabled: tile.toolTipText.length > 0
    }
    Loader {
        active: hover.hovered && tile.toolTipText.length > 0
        sourceComponent: SafeToolTip {
            text: tile.toolTipText
            visible: true
        }
    }
}
