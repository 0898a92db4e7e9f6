import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The scrolling transcript of the selected conversation: one message view per message
// (built only near the visible area), a task timestamp above the messages that open a
// task, in a column at most 640 pixels wide and centred. It shows the end when it
// appears and when the conversation changes, and keeps the end in view while the
// latest response is live, whatever the user scrolled.
ListView {
    id: transcript

    // The message rows: messageID, role, content, isResponseActivityLive,
    // latestActivityTitle, developmentTaskFilename and, where the model has it,
    // taskStartDate (an invalid date for no timestamp).
    property alias messages: transcript.model
    // Changes with the selected conversation.
    property string conversationID
    // Whether the last message's response is live.
    property bool latestResponseLive: false

    readonly property real columnWidth: Math.max(0, Math.min(640, width - 56))
    readonly property real columnX: Math.max(28, (width - columnWidth) / 2)

    objectName: "conversationTranscript"
    clip: true
    spacing: 28
    cacheBuffer: Math.max(0, height)
    reuseItems: false
    boundsBehavior: Flickable.StopAtBounds
    Accessible.role: Accessible.List
    Accessible.name: Texts.productName

    // Set by every scroll to the end and kept until the user scrolls, so that the end
    // stays in view while the rows near it finish their layout.
    property bool following: false

    ScrollBar.vertical: ScrollBar {
        policy: ScrollBar.AsNeeded
        onPressedChanged: if (pressed) transcript.following = false
    }

    header: Item {
        width: transcript.width
        height: 33
    }

    footer: Item {
        width: transcript.width
        height: 12 + 1
        // The bottom marker that closes the column.
        Item {
            objectName: "conversationBottom"
            x: transcript.columnX
            y: 12
            width: transcript.columnWidth
            height: 1
        }
    }

    delegate: Item {
        id: row

        readonly property var taskStart: model.taskStartDate
        readonly property bool hasTimestamp: taskStart !== undefined && taskStart !== null
                                             && !isNaN(new Date(taskStart).getTime())

        width: transcript.width
        implicitHeight: stack.implicitHeight
        height: implicitHeight

        Column {
            id: stack
            x: transcript.columnX
            width: transcript.columnWidth
            spacing: 8

            Loader {
                width: parent.width
                active: row.hasTimestamp
                visible: active
                sourceComponent: TaskTimestamp {
                    objectName: "taskTimestamp"
                    date: new Date(row.taskStart)
                }
            }

            MessageView {
                objectName: "messageView"
                width: parent.width
                messageID: model.messageID
                role: model.role
                content: model.content
                isStreaming: model.isResponseActivityLive === true
                developmentTaskFilename: model.developmentTaskFilename || ""
                activityTitle: model.latestActivityTitle || ""
            }
        }
    }

    // Scrolls to the bottom marker once the pending layout is done.
    function scrollToEnd() {
        following = true
        Qt.callLater(transcript.positionViewAtEnd)
    }

    onMovementStarted: following = false
    onContentHeightChanged: if (following) Qt.callLater(transcript.positionViewAtEnd)
    onOriginYChanged: if (following) Qt.callLater(transcript.positionViewAtEnd)

    Component.onCompleted: scrollToEnd()
    onVisibleChanged: if (visible) scrollToEnd()
    onConversationIDChanged: scrollToEnd()

    Connections {
        target: transcript.model
        ignoreUnknownSignals: true
        function onDataChanged(topLeft, bottomRight) {
            if (transcript.latestResponseLive && bottomRight.row >= transcript.count - 1)
                transcript.scrollToEnd()
        }
        function onRowsInserted() {
            if (transcript.latestResponseLive)
                transcript.scrollToEnd()
        }
        function onModelReset() {
            transcript.scrollToEnd()
        }
    }
    onLatestResponseLiveChanged: if (latestResponseLive) scrollToEnd()
}
