import QtQuick
import QtQuick.Controls.Basic
import Tessal

// One question of the agent's request: its text, its options, and a field for an answer
// of the user's own. Choosing an option empties the field; typing replaces the option.
// Return in the field (alone or with Ctrl) runs `submit`; Shift or Alt breaks the line.
Column {
    id: view

    // {id, question, options: [{label, description}]}.
    property var question: ({ id: "", question: "", options: [] })
    // The card's state (UserInputCardState): where the answer lives.
    property var card
    // Shown right of the answer field (the card's buttons, beside the last question).
    property Component actions
    readonly property alias field: answerField

    property string customAnswer: ""
    readonly property string answer: {
        void (card ? card.draftRevision : 0)
        return card ? card.answer(question.id) : ""
    }

    signal submit()

    spacing: 12

    TextEdit {
        objectName: "questionText"
        width: parent.width
        text: view.question.question
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font.pixelSize: 13
        color: AppPalette.text
        selectionColor: AppPalette.controlAccent
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Column {
        width: parent.width
        spacing: 4
        visible: (view.question.options || []).length > 0
        Repeater {
            model: view.question.options || []
            delegate: UserInputOptionRow {
                required property var modelData
                required property int index
                width: view.width
                option: modelData
                number: index + 1
                isSelected: view.customAnswer.length === 0 && view.answer === modelData.label
                onSelect: {
                    view.customAnswer = ""
                    answerField.text = ""
                    if (view.card) view.card.setAnswer(view.question.id, modelData.label)
                }
            }
        }
    }

    Row {
        width: parent.width
        spacing: 6
        Row {
            id: input
            width: parent.width - (actionsLoader.item ? actionsLoader.item.implicitWidth + 6 : 0)
            spacing: 6
            topPadding: 6
            bottomPadding: 6
            IconGlyph {
                symbol: "pencil"
                font.pixelSize: 12
                color: AppPalette.muted
                anchors.top: parent.top
                anchors.topMargin: 9
            }
            PlainTextArea {
                id: answerField
                objectName: "questionAnswer"
                width: input.width - 24
                readonly property real lineHeight: fontMetrics.lineSpacing
                height: Math.max(28, Math.min(implicitHeight, 4 * lineHeight + topPadding + bottomPadding))
                padding: 0
                topPadding: 4
                bottomPadding: 4
                wrapMode: TextArea.Wrap
                textFormat: TextArea.PlainText
                font.pixelSize: 13
                color: AppPalette.text
                selectionColor: AppPalette.controlAccent
                placeholderText: Texts.get("questionAnswerPlaceholder", "Write your own answer…")
                placeholderTextColor: AppPalette.muted
                background: Item {}
                Accessible.name: view.question.question
                Accessible.description: placeholderText
                FontMetrics {
                    id: fontMetrics
                    font: answerField.font
                }
                onTextChanged: {
                    if (text === view.customAnswer) return
                    view.customAnswer = text
                    if (view.card) view.card.setAnswer(view.question.id, text)
                }
                Keys.onPressed: function (event) {
                    if (ComposerRules.answerKeySubmits({
                        key: event.key,
                        modifiers: event.modifiers,
                        hasFocus: answerField.activeFocus,
                        composing: answerField.inputMethodComposing || answerField.preeditText.length > 0
                    })) {
                        event.accepted = true
                        view.submit()
                    }
                }
            }
        }
        Loader {
            id: actionsLoader
            anchors.bottom: parent.bottom
            sourceComponent: view.actions
        }
    }

    Loader {
        active: view.card ? view.card.isTooLong(view.customAnswer.length > 0 ? view.customAnswer : view.answer) : false
        visible: active
        sourceComponent: SafeLabel {
            objectName: "questionAnswerTooLong"
            text: Texts.get("questionAnswerTooLong", "Please shorten your answer to continue.")
            font.pixelSize: 11
            color: AppPalette.warning
        }
    }
}
