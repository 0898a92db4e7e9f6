import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.qmlmodels
import Tessal

// The scrolling transcript of the selected conversation: one row per message head,
// prose line, code block and copy button (built only near the visible area, so a long
// reply costs only what is on screen), a task timestamp above the messages that open a
// task, in a column at most 640 pixels wide and centred. It shows the end when it
// appears and when the conversation changes, and keeps the end in view while the
// latest response is live, whatever the user scrolled.
ListView {
    id: transcript

    // The message rows: messageID, role, content, isResponseActivityLive,
    // latestActivityTitle, developmentTaskFilename and, where the model has it,
    // taskStartDate (an invalid date for no timestamp).
    property var messages
    // Changes with the selected conversation.
    property string conversationID
    // Whether the last message's response is live.
    property bool latestResponseLive: false
    // A conversation window's rows: a reply's work as its elapsed line and last step,
    // never the activity panel; the elapsed line ticks only while `clockRunning`.
    property bool compactActivity: false
    property bool clockRunning: true

    readonly property real columnWidth: Math.max(0, Math.min(640, width - 56))
    readonly property real columnX: Math.max(28, (width - columnWidth) / 2)

    objectName: "conversationTranscript"
    model: TranscriptItems {
        id: items
        source: transcript.messages
    }
    spacing: 0
    clip: true
    cacheBuffer: Math.max(0, height)
    reuseItems: true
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

    // A row of TranscriptItems: a message's head (with its timestamp), a line of prose,
    // a code block, or a reply's copy button; `gapAbove` is the space above it. Rows that
    // leave the screen wait in a pool per kind for the ones that come in, and each drops
    // what the user did in it (a selection, a "Copied", an unfolded timeline) on leaving,
    // so that a reused row shows only its new message.
    component TranscriptRow: Item {
        required property int index
        required property var model
        width: transcript.width
    }

    delegate: DelegateChooser {
        role: "kind"

        DelegateChoice {
            roleValue: "line"
            TranscriptRow {
                id: lineRow
                height: line.y + line.height
                MarkdownLine {
                    id: line
                    x: transcript.columnX
                    y: lineRow.model.gapAbove
                    width: transcript.columnWidth
                    kind: lineRow.model.lineKind
                    level: lineRow.model.level
                    html: lineRow.model.html
                    isPlain: lineRow.model.isPlain
                    plainText: lineRow.model.plainText
                }
                ListView.onPooled: line.clearSelection()
            }
        }

        DelegateChoice {
            roleValue: "code"
            TranscriptRow {
                id: codeRow
                height: block.y + block.height
                CodeBlock {
                    id: block
                    x: transcript.columnX
                    y: codeRow.model.gapAbove
                    width: transcript.columnWidth
                    code: codeRow.model.code
                    language: codeRow.model.hasLanguage ? codeRow.model.language : Texts.get("generalCode", "code")
                }
                ListView.onPooled: block.resetState()
            }
        }

        DelegateChoice {
            roleValue: "end"
            TranscriptRow {
                id: endRow
                height: copy.y + copy.height
                CopyResponseButton {
                    id: copy
                    x: transcript.columnX
                    y: endRow.model.gapAbove
                    textToCopy: function() { return items.displayContentAt(endRow.index) }
                }
                ListView.onPooled: copy.copied = false
            }
        }

        DelegateChoice {
            TranscriptRow {
                id: headRow
                height: headColumn.y + headColumn.height
                Column {
                    id: headColumn
                    x: transcript.columnX
                    y: headRow.model.gapAbove
                    width: transcript.columnWidth
                    spacing: 8

                    Loader {
                        width: parent.width
                        active: headRow.model.hasTaskStart
                        visible: active
                        sourceComponent: TaskTimestamp {
                            objectName: "taskTimestamp"
                            date: new Date(headRow.model.taskStartDate)
                        }
                    }

                    Loader {
                        width: parent.width
                        active: transcript.compactActivity && !headRow.model.isUser && headRow.model.hasActivity
                        visible: active
                        sourceComponent: CompactActivityLine {
                            activity: headRow.model.activity
                            isStreaming: headRow.model.isStreaming
                            clockRunning: transcript.clockRunning
                        }
                    }

                    MessageHead {
                        id: head
                        objectName: "messageView"
                        width: parent.width
                        role: headRow.model.role
                        content: headRow.model.content
                        isStreaming: headRow.model.isStreaming
                        developmentTaskFilename: headRow.model.developmentTaskFilename
                        activityTitle: transcript.compactActivity ? "" : headRow.model.activityTitle
                        images: headRow.model.images
                        activity: transcript.compactActivity ? null : headRow.model.activity
                        messageID: headRow.model.messageID
                        showsLoadingLine: headRow.model.showsLoadingLine
                        Accessible.role: Accessible.Grouping
                        Accessible.name: isUser ? Texts.get("generalYou", "YOU") : "Tessal"
                    }
                }
                ListView.onPooled: head.resetState()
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
        target: items
        function onLastMessageChanged() {
            if (transcript.latestResponseLive)
                transcript.scrollToEnd()
        }
        function onModelReset() {
            transcript.scrollToEnd()
        }
    }
    onLatestResponseLiveChanged: if (latestResponseLive) scrollToEnd()
}
