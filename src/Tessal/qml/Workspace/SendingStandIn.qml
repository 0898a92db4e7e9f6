import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The plain sending road until the real transcript and composer arrive: the mode
// buttons, the selected chat's messages, the error banner, the status line and a
// multi-line draft field with its send and stop buttons. Every outside text goes
// through the safe controls.
ColumnLayout {
    id: standIn

    readonly property var model: App.model
    readonly property bool modeLocked: model !== null && model.revision >= 0 && model.isConversationModeLocked
    spacing: 10

    RowLayout {
        objectName: "modeButtons"
        visible: !standIn.modeLocked
        spacing: 6
        Repeater {
            model: [{ mode: "Chat", key: "workspaceModeChat", fallback: "Chat" },
                    { mode: "Agent", key: "workspaceModeWork", fallback: "Work" }]
            delegate: SafeButton {
                required property var modelData
                readonly property bool selected: standIn.model !== null
                                                 && (modelData.mode === "Chat"
                                                     ? standIn.model.composer.mode === "Chat"
                                                     : standIn.model.composer.mode !== "Chat")
                text: Texts.get(modelData.key, modelData.fallback)
                font.bold: selected
                foreground: selected ? AppPalette.text : AppPalette.muted
                checkable: true
                checked: selected
                enabled: standIn.model !== null && standIn.model.revision >= 0
                         && (selected || standIn.model.canSelectComposerMode(modelData.mode))
                Accessible.checkable: true
                Accessible.checked: selected
                onClicked: {
                    if (!selected)
                        standIn.model.selectComposerMode(modelData.mode)
                    checked = Qt.binding(function() { return selected })
                }
            }
        }
    }

    ListView {
        id: messages
        objectName: "messageList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        spacing: 8
        model: standIn.model ? standIn.model.selectedMessages : null
        Accessible.role: Accessible.List
        Accessible.name: Texts.get("conversationMessages", "Messages")
        // Never from inside a layout pass: the list moves once the pass is over.
        function followEnd() { Qt.callLater(positionViewAtEnd) }
        onCountChanged: followEnd()
        delegate: ColumnLayout {
            required property string role
            required property string content
            required property string latestActivityTitle
            width: ListView.view.width
            spacing: 2
            SafeLabel {
                text: role === "user" ? Texts.get("conversationYou", "YOU") : Texts.get("conversationAssistant", "Tessal")
                font.bold: true
                color: AppPalette.muted
            }
            SafeLabel {
                Layout.fillWidth: true
                text: content
                wrapMode: Text.Wrap
                onTextChanged: messages.followEnd()
            }
            SafeLabel {
                Layout.fillWidth: true
                visible: role === "assistant" && latestActivityTitle.length > 0
                text: latestActivityTitle
                color: AppPalette.muted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
    }

    RowLayout {
        objectName: "errorBanner"
        visible: standIn.model !== null && standIn.model.workspaceErrorMessage.length > 0
        Layout.fillWidth: true
        SafeLabel {
            Layout.fillWidth: true
            text: standIn.model ? standIn.model.workspaceErrorMessage : ""
            wrapMode: Text.Wrap
            color: AppPalette.danger
        }
        SafeButton {
            text: Texts.get("dismissError", "Dismiss error")
            onClicked: standIn.model.dismissError()
        }
    }

    // One plain line that screen readers read as the status bar.
    Item {
        objectName: "statusLine"
        Layout.fillWidth: true
        implicitHeight: statusText.implicitHeight
        Accessible.role: Accessible.StatusBar
        Accessible.name: statusText.text
        SafeLabel {
            id: statusText
            width: parent.width
            text: standIn.model ? standIn.model.statusMessage : ""
            elide: Text.ElideRight
            color: AppPalette.muted
            Accessible.ignored: true
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(160, Math.max(40, draft.implicitHeight))
            TextArea {
                id: draft
                objectName: "draftField"
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                background: Rectangle {
                    radius: 6
                    color: AppPalette.field
                    border.width: draft.activeFocus ? 2 : 0
                    border.color: AppPalette.controlAccent
                }
                color: AppPalette.text
                placeholderText: Texts.get("composerPlaceholder", "Ask anything")
                text: standIn.model ? standIn.model.composer.draft : ""
                Accessible.name: Texts.get("composerDevelopmentTask", "Development task")
                onTextChanged: if (standIn.model && standIn.model.composer.draft !== text) standIn.model.composer.draft = text
                // Return sends; Shift+Return is left to the field, which breaks the line.
                function sendOnReturn(event) {
                    if (event.modifiers & Qt.ShiftModifier) {
                        event.accepted = false
                        return
                    }
                    event.accepted = true
                    standIn.model.send()
                }
                Keys.onReturnPressed: function(event) { sendOnReturn(event) }
                Keys.onEnterPressed: function(event) { sendOnReturn(event) }
            }
        }
        SafeButton {
            text: Texts.get("composerRunTask", "Run task (Return)")
            enabled: standIn.model !== null && standIn.model.canSend
            onClicked: standIn.model.send()
        }
        SafeButton {
            text: Texts.get("composerStopTask", "Stop task")
            enabled: standIn.model !== null && standIn.model.isGenerating
            onClicked: standIn.model.stopGeneration()
        }
    }
}
