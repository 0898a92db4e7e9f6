import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The message field: a multi-line plain-text field bound to the composer's draft, with
// the composer's keys (Return sends, Shift+Return breaks the line, Ctrl+Return is left
// to the send button's shortcut, Tab takes a suggestion, the arrows and Escape drive
// the skill picker), grey text while the draft is empty, and 1 to 6 lines (2 to 6
// outside Chat) before it scrolls.
Item {
    id: input

    property var model: App.model
    readonly property var composer: model ? model.composer : null
    property string placeholder
    // The suggested follow-up of the last reply: {messageID, text}, or null.
    property var suggestion: null
    // The skill picker of the composer, when there is one (updateDraft, isPresented,
    // selectedCommand, replacement, moveSelection, isDismissed).
    property var skills: null
    readonly property bool inputDisabled: model !== null
                                          && ((model.agentTools && model.agentTools.isComputerWorkActive)
                                              || (model.schedules ? model.schedules.runs.isRunningScheduledTask : false)
                                              || model.shuttingDown
                                              || (model.voice ? model.voice.phase !== "idle" : false))
    readonly property bool isChat: composer !== null && composer.mode === "Chat"
    readonly property real lineHeight: metrics.height
    readonly property int minimumLines: isChat ? 1 : 2
    readonly property alias field: field

    readonly property string accessibleHint: {
        const lines = []
        if (suggestion) {
            lines.push(suggestion.text)
            lines.push(Texts.get("generalSuggestedQuestionTabHint", "Press Tab to add this suggestion to your draft"))
        } else {
            lines.push(placeholder)
        }
        // Why Return sends nothing now, when the placeholder does not say it already.
        const why = model ? model.conversations.whyNoSend : ""
        if (why !== "" && why !== placeholder)
            lines.push(why)
        lines.push(Texts.get("workspaceComposerKeyboardHint",
                             "Return sends the message. Shift+Return adds a new line. Ctrl+Return also sends."))
        lines.push(Texts.get("skillsComposerHint", "Type / to use a skill."))
        return lines.join("\n")
    }

    implicitWidth: 200
    // The grey text counts too, so that a placeholder that wraps is read whole.
    implicitHeight: Math.min(6, Math.max(minimumLines, field.lineCount, greyText.visible ? greyText.lineCount : 0))
                    * lineHeight + field.topPadding + field.bottomPadding

    function focusField() {
        field.forceActiveFocus()
    }

    FontMetrics {
        id: metrics
        font: field.font
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        TextArea {
            id: field
            objectName: "composerField"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.pixelSize: 14
            padding: 0
            topPadding: 2
            bottomPadding: 2
            color: AppPalette.text
            selectionColor: AppPalette.controlAccent
            selectedTextColor: AppPalette.text
            enabled: !input.inputDisabled
            background: null
            Accessible.name: input.isChat ? Texts.get("workspaceChatInput", "Chat message")
                                          : Texts.get("workspaceTaskInput", "Development task")
            Accessible.description: input.accessibleHint
            // When a screen reader comes, the control writes its own placeholder text as the
            // description: none, since the grey text beside it is the placeholder. The hint,
            // the placeholder first, is put back.
            Accessible.onDescriptionChanged: {
                if (Accessible.description !== input.accessibleHint)
                    Accessible.description = Qt.binding(() => input.accessibleHint)
            }

            Keys.onPressed: event => input.handleKey(event)

            // The draft is written from the document's raw text, so that U+00A0 and the
            // other characters that `text` would change stay as typed.
            DraftSync {
                id: sync
                document: field.textDocument
                onTextChanged: {
                    if (input.composer && input.composer.draft !== text)
                        input.composer.draft = text
                }
            }
        }
    }

    // The suggestion or the placeholder, while the draft is empty; clicks reach the field.
    // Lines break between words only, a hyphenated word ("будь-що") included, and none is
    // cut with an ellipsis.
    Text {
        id: greyText
        objectName: "composerGreyText"
        x: field.leftPadding
        y: field.topPadding
        width: input.width - field.leftPadding - field.rightPadding
        visible: input.composer !== null && input.composer.draft.length === 0
        text: (input.suggestion ? input.suggestion.text : input.placeholder).replace(/(\S)-(?=\S)/g, "$1\u2011")
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        maximumLineCount: 6
        font: field.font
        color: AppPalette.muted
        Accessible.ignored: true
    }

    // A draft set from outside (a send, a suggestion, a queued message) reaches the field
    // only when it differs from what the field holds.
    Connections {
        target: input.composer
        function onDraftChanged() {
            if (sync.differs(input.composer.draft)) {
                field.text = input.composer.draft
                field.cursorPosition = field.length
            }
        }
    }
    // The field takes the focus when a queued message starts being edited.
    readonly property bool editingQueuedMessage: composer !== null && composer.isEditingQueuedMessage
    onEditingQueuedMessageChanged: if (editingQueuedMessage) field.forceActiveFocus()
    Component.onCompleted: if (composer) field.text = composer.draft

    function pickerShown() {
        if (!skills)
            return false
        skills.updateDraft(composer.draft)
        return skills.isPresented
    }

    function handleKey(event) {
        if (!input.model)
            return
        const key = event.key
        const relevant = key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Tab
                         || key === Qt.Key_Up || key === Qt.Key_Down || key === Qt.Key_Escape
                         || key === Qt.Key_Backtab
        if (!relevant || event.isAutoRepeat && key !== Qt.Key_Return && key !== Qt.Key_Enter)
            return
        if (key === Qt.Key_Backtab) {
            // Shift+Tab goes back to the previous control, as in any text field.
            field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            event.accepted = true
            return
        }
        const composing = field.inputMethodComposing || field.preeditText.length > 0
        const shown = key === Qt.Key_Escape ? (skills ? skills.isPresented : false)
                                            : (composing ? false : pickerShown())
        const result = ComposerRules.key({
            key: key,
            modifiers: event.modifiers,
            hasFocus: field.activeFocus,
            inputDisabled: input.inputDisabled,
            composing: composing,
            pickerShown: shown,
            commandSelected: shown && skills.selectedCommand !== null && skills.selectedCommand !== undefined,
            suggestionPresent: input.suggestion !== null
        })
        if (!result.handled) {
            // An unhandled Tab moves on to the next control instead of inserting a tab.
            if (key === Qt.Key_Tab && !composing) {
                field.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                event.accepted = true
            }
            return
        }
        event.accepted = true
        switch (result.action) {
        case "send":
            input.model.sending.send()
            break
        case "insertLineFeed":
            if (field.selectedText.length > 0)
                field.remove(field.selectionStart, field.selectionEnd)
            field.insert(field.cursorPosition, "\n")
            break
        case "applyCommand": {
            const replacement = skills.replacement(skills.selectedCommand, composer.draft)
            if (replacement !== undefined && replacement !== null)
                composer.draft = replacement
            break
        }
        case "acceptSuggestion":
            input.model.queue.acceptComposerSuggestion(input.suggestion.text, input.suggestion.messageID)
            break
        case "moveSelectionUp":
            skills.moveSelection(-1)
            break
        case "moveSelectionDown":
            skills.moveSelection(1)
            break
        case "dismissPicker":
            skills.isDismissed = true
            break
        }
    }
}
