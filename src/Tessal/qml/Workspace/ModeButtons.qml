import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The Chat and Work buttons that choose the composer's mode, while the selected
// conversation's mode is not fixed.
RowLayout {
    id: modes

    readonly property var model: App.model
    readonly property bool modeLocked: model !== null && model.revision >= 0 && model.isConversationModeLocked

    objectName: "modeButtons"
    visible: !modeLocked
    spacing: 6

    Repeater {
        model: [{ mode: "Chat", key: "workspaceModeChat", fallback: "Chat" },
                { mode: "Agent", key: "workspaceModeWork", fallback: "Work" }]
        delegate: SafeButton {
            required property var modelData
            readonly property bool selected: modes.model !== null
                                             && (modelData.mode === "Chat"
                                                 ? modes.model.composer.mode === "Chat"
                                                 : modes.model.composer.mode !== "Chat")
            text: Texts.get(modelData.key, modelData.fallback)
            font.bold: selected
            foreground: selected ? AppPalette.text : AppPalette.muted
            checkable: true
            checked: selected
            enabled: modes.model !== null && modes.model.revision >= 0
                     && (selected || modes.model.canSelectComposerMode(modelData.mode))
            Accessible.checkable: true
            Accessible.checked: selected
            onClicked: {
                if (!selected)
                    modes.model.selectComposerMode(modelData.mode)
                checked = Qt.binding(function() { return selected })
            }
        }
    }
}
