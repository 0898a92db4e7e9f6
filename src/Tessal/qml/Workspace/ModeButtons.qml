import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The Chat and Work buttons that choose the composer's mode, while the selected
// conversation's mode is not fixed: two 112 × 34 capsules inside a surface capsule with
// a 2-pixel inset; the selected one is filled and outlined. "Work" stays selected in Plan.
Rectangle {
    id: modes

    readonly property var model: App.model
    readonly property bool modeLocked: model !== null && model.conversations.modeLocked

    objectName: "modeButtons"
    visible: !modeLocked
    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    radius: height / 2
    color: AppPalette.surface

    Row {
        id: row
        x: 2
        y: 2
        spacing: 0

        Repeater {
            model: [{ mode: "Chat", key: "workspaceModeChat", fallback: "Chat" },
                    { mode: "Agent", key: "workspaceModeWork", fallback: "Work" }]
            delegate: SafeRadioButton {
                id: button
                required property var modelData
                selected: modes.model !== null
                          && (modelData.mode === "Chat"
                              ? modes.model.composer.mode === "Chat"
                              : modes.model.composer.mode !== "Chat")
                width: 112
                height: 34
                text: Texts.get(modelData.key, modelData.fallback)
                toolTipText: text
                foreground: selected ? AppPalette.text : AppPalette.muted
                enabled: modes.model !== null
                         && (selected || modes.model.conversations.selectableModes[modelData.mode] === true)
                background: Rectangle {
                    radius: height / 2
                    color: button.selected ? AppPalette.field : "transparent"
                    border.width: button.visualFocus ? 2 : button.selected ? 1 : 0
                    border.color: button.visualFocus ? AppPalette.controlAccent : AppPalette.border
                }
                onClicked: if (!selected) modes.model.conversations.selectComposerMode(modelData.mode)
            }
        }
    }
}
