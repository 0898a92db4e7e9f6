import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The side chat's input: the last error (selectable) with "Copy response" for an answer
// that could not be saved, the field with the composer's key rules (Return sends,
// Shift+Return breaks the line, Ctrl+Return reaches the send button, nothing while an
// input method composes), the send or stop button, why nothing can be sent while that
// holds (which the disabled send button repeats as its description), and the connection
// and model line. Everything it shows comes from the session and is plain text.
ColumnLayout {
    id: composer
    objectName: "sideChatComposer"

    property var session
    readonly property bool shuttingDown: App.model !== null && App.model.shuttingDown
    readonly property string whyNoSend: session ? session.whyNoSend : ""
    readonly property alias field: field

    spacing: 12

    ColumnLayout {
        objectName: "sideChatError"
        visible: composer.session !== null && composer.session.errorMessage.length > 0
        Layout.fillWidth: true
        spacing: 6

        SafeSelectableText {
            objectName: "sideChatErrorText"
            Layout.fillWidth: true
            text: composer.session ? composer.session.errorMessage : ""
            font.pixelSize: 12
            color: AppPalette.warning
        }
        QuietButton {
            objectName: "sideChatCopyResponse"
            visible: composer.session !== null && composer.session.hasUnsavedAnswer
            text: Texts.get("generalCopyResponse", "Copy response")
            font.pixelSize: 13
            font.weight: Font.DemiBold
            onClicked: Clipboard.setText(composer.session.unsavedAnswer)
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: inputRow.implicitHeight + 32
        radius: 18
        color: AppPalette.raised

        RowLayout {
            id: inputRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            ScrollView {
                id: scroll
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                implicitHeight: Math.min(6, Math.max(1, field.lineCount)) * metrics.height + field.topPadding
                                + field.bottomPadding
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                PlainTextArea {
                    id: field
                    objectName: "sideChatField"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 14
                    padding: 0
                    topPadding: 2
                    bottomPadding: 2
                    color: AppPalette.text
                    selectionColor: AppPalette.controlAccent
                    selectedTextColor: AppPalette.text
                    placeholderText: Texts.get("workspacePlaceholderChat", "Ask Tessal anything")
                    placeholderTextColor: AppPalette.muted
                    enabled: !composer.shuttingDown
                    background: null
                    Accessible.name: Texts.get("workspacePlaceholderChat", "Ask Tessal anything")
                    Accessible.description: Texts.get("workspaceComposerKeyboardHint",
                                                      "Return sends the message. Shift+Return adds a new line. Ctrl+Return also sends.")
                    Keys.onPressed: event => composer.handleKey(event)

                    DraftSync {
                        id: sync
                        document: field.textDocument
                        onTextChanged: {
                            if (composer.session && composer.session.draft !== text)
                                composer.session.draft = text
                        }
                    }
                }
            }

            IconButton {
                objectName: composer.session && composer.session.isGenerating ? "sideChatStop" : "sideChatSend"
                Layout.alignment: Qt.AlignBottom
                round: true
                implicitWidth: 32
                implicitHeight: 32
                symbolSize: 18
                readonly property bool generating: composer.session !== null && composer.session.isGenerating
                symbol: generating ? "stop.fill" : "arrow.up"
                fill: generating ? "transparent" : AppPalette.controlAccent
                foreground: AppPalette.text
                toolTipText: generating ? Texts.get("workspaceStopTask", "Stop task")
                                        : Texts.get("queueSendNow", "Send now")
                enabled: generating || (composer.session !== null && composer.session.canSend)
                Accessible.description: enabled ? "" : composer.whyNoSend
                onClicked: generating ? composer.session.stopAnswer() : composer.session.send()
            }
        }
    }

    SafeLabel {
        objectName: "sideChatWhyNoSend"
        visible: composer.whyNoSend.length > 0
        Layout.fillWidth: true
        text: composer.whyNoSend
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: AppPalette.muted
        Accessible.role: Accessible.StatusBar
        Accessible.name: text
    }

    SafeLabel {
        objectName: "sideChatConnection"
        Layout.fillWidth: true
        text: composer.session ? composer.session.connectionLine : ""
        elide: Text.ElideRight
        font.pixelSize: 12
        color: AppPalette.muted
    }

    FontMetrics {
        id: metrics
        font: field.font
    }

    // Ctrl+Return sends through the send button while the field has the focus.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: field.activeFocus && composer.session !== null && !composer.session.isGenerating
        onActivated: composer.session.send()
    }

    Component.onCompleted: if (session) field.text = session.draft
    Connections {
        target: composer.session
        function onDraftChanged() {
            if (sync.differs(composer.session.draft)) {
                field.text = composer.session.draft
                field.cursorPosition = field.length
            }
        }
    }

    function handleKey(event) {
        const key = event.key
        if (key !== Qt.Key_Return && key !== Qt.Key_Enter)
            return
        const composing = field.inputMethodComposing || field.preeditText.length > 0
        const result = ComposerRules.key({
            key: key,
            modifiers: event.modifiers,
            hasFocus: field.activeFocus,
            inputDisabled: composer.shuttingDown,
            composing: composing,
            pickerShown: false,
            commandSelected: false,
            suggestionPresent: false
        })
        if (!result.handled)
            return
        event.accepted = true
        if (result.action === "send") {
            if (composer.session)
                composer.session.send()
        } else if (result.action === "insertLineFeed") {
            if (field.selectedText.length > 0)
                field.remove(field.selectionStart, field.selectionEnd)
            field.insert(field.cursorPosition, "\n")
        }
    }
}
