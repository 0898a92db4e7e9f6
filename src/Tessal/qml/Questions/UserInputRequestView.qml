import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The card above the composer's input while the agent waits for answers: its questions
// (the list stops at 264 pixels and scrolls), Skip and Send beside the last question, and
// the × that stops the task. Every action first checks that the request is still the one
// waiting; the card is disabled while it is not. One card per request id.
Rectangle {
    id: card

    // The request as the application model shows it ({id, questions}).
    property var request: ({ id: "", questions: [] })
    // The id of the request that waits now (the model's userInputRequest.id).
    property string currentRequestID: ""
    readonly property alias cardState: cardState
    readonly property alias list: list

    objectName: "questionCard"
    implicitHeight: column.implicitHeight + 28
    radius: 20
    color: AppPalette.field
    border.color: AppPalette.border
    enabled: cardState.isCurrentRequest
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.get("questionWaitingForAnswer", "Waiting for your answer")

    // Asks the application to answer or to stop; the card's own checks come first.
    signal respond(string requestID, var answers)
    signal stopTask()

    UserInputCardState {
        id: cardState
        request: card.request
        currentRequestID: card.currentRequestID
        onResponded: function (response) { card.respond(response.requestID, response.answers) }
        onStopRequested: card.stopTask()
    }

    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12

        Row {
            width: parent.width
            spacing: 6
            IconGlyph {
                symbol: "questionmark.bubble"
                font.pixelSize: 12
                color: AppPalette.muted
                anchors.verticalCenter: parent.verticalCenter
            }
            SafeLabel {
                text: Texts.get("questionTitle", "Question")
                font.pixelSize: 12
                color: AppPalette.muted
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 52
            }
            IconButton {
                objectName: "questionDismiss"
                width: 28
                height: 28
                symbol: "xmark"
                toolTipText: Texts.get("questionDismiss", "Dismiss question and stop task")
                Accessible.name: toolTipText
                onClicked: cardState.dismiss()
            }
        }

        Flickable {
            id: list
            objectName: "questionList"
            width: parent.width
            height: Math.min(questions.implicitHeight, 264)
            contentHeight: questions.implicitHeight
            clip: true
            boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            Column {
                id: questions
                width: list.width
                spacing: 18
                Repeater {
                    model: cardState.questions
                    delegate: UserInputQuestionView {
                        required property var modelData
                        required property int index
                        width: questions.width
                        question: modelData
                        card: cardState
                        actions: index === cardState.questions.length - 1 ? buttons : null
                        onSubmit: cardState.submit()
                    }
                }
            }
        }
    }

    // Puts the keyboard in the first question's answer field.
    function focusFirstAnswer() {
        const first = questions.children.length > 0 ? questions.children[0] : null
        if (first && first.field) first.field.forceActiveFocus()
    }

    Component {
        id: buttons
        Row {
            spacing: 6
            SafeButton {
                objectName: "questionSkip"
                text: Texts.get("questionSkip", "Skip")
                font.pixelSize: 12
                enabled: cardState.canSkip
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                onClicked: cardState.skip()
                background: Rectangle {
                    radius: height / 2
                    color: AppPalette.selection
                    border.color: parent.visualFocus ? AppPalette.controlAccent : AppPalette.border
                }
            }
            SafeButton {
                objectName: "questionSend"
                text: Texts.get("questionSend", "Send")
                font.pixelSize: 12
                foreground: AppPalette.onAccent
                enabled: cardState.canSend
                opacity: enabled ? 1 : 0.4
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                onClicked: cardState.submit()
                background: Rectangle {
                    radius: height / 2
                    color: AppPalette.text
                    border.width: parent.visualFocus ? 2 : 0
                    border.color: AppPalette.controlAccent
                }
            }
        }
    }
}
