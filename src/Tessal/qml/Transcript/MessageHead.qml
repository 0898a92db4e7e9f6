import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The top of a message: a user message whole (a right-aligned bubble of plain text, or
// the task attachment chip), or the start of an assistant reply (the last status of its
// activity, or the loading line while a reply has neither text nor activity). Empty for
// a reply that has neither.
Item {
    id: head

    property string role
    property string content
    // Whether the reply's text has begun; a streaming reply's `content` stays empty here.
    property bool hasContent: content.length > 0
    property bool isStreaming: false
    property string developmentTaskFilename: ""
    // The title of the last activity entry, empty when the reply has no activity.
    property string activityTitle: ""
    property bool showsLoadingLine: false
    // The reply's activity log (ResponseActivity) and message id, when the rows carry it:
    // the work summary replaces the one-line status.
    property var activity
    property string messageID: ""
    // The user message's images, or the window screenshots the agent took for a reply:
    // [{id, name, mimeType}].
    property var images: []
    // The names of the folders that went with a user message.
    property var folders: []
    readonly property bool hasActivityLog: !isUser && activity !== undefined && activity !== null

    readonly property bool isUser: role === "user"
    readonly property bool hasActivity: activityTitle.length > 0
    readonly property bool isEmpty: !isUser && !hasActivity && !showsLoadingLine && !hasActivityLog

    readonly property real assistantHeight: part.item ? part.implicitHeight : 0
    implicitHeight: isUser ? part.implicitHeight
                           : assistantHeight + (capturedLoader.active ? capturedLoader.implicitHeight + 8 : 0)

    // The one part a head shows: the user's message, or the reply's activity log, status
    // line or loading line. Parts that are not shown are not built, so that screen readers
    // do not list them and a new row costs only what it shows.
    Loader {
        id: part
        objectName: head.hasActivityLog ? "responseActivity" : ""
        // A new reply's work summary is built between frames: the question it answers and the
        // reply's first words are not held up by it.
        asynchronous: head.isStreaming && head.hasActivityLog
        sourceComponent: head.isUser ? userComponent
                       : head.hasActivityLog ? activityViewComponent
                       : head.hasActivity ? activityLineComponent
                       : head.showsLoadingLine ? loadingComponent : null
    }

    // ---- user ----------------------------------------------------------------------

    Component {
        id: userComponent
        Item {
            width: head.width
            readonly property real textHeight: head.developmentTaskFilename.length > 0 ? chipLoader.implicitHeight
                                                                                        : bubble.implicitHeight
            readonly property real imagesHeight: imagesLoader.active ? imagesLoader.implicitHeight + 8 : 0
            implicitHeight: textHeight + imagesHeight + (foldersLoader.active ? foldersLoader.implicitHeight + 8 : 0)

            // The images that went with the message, under its text and at its edge.
            Loader {
                id: imagesLoader
                anchors.right: parent.right
                y: parent.textHeight + 8
                width: Math.min(parent.width, (head.images || []).length * 124 - 12)
                active: (head.images || []).length > 0
                sourceComponent: ScreenshotAttachmentsStrip {
                    objectName: "messageImages"
                    images: head.images
                }
            }

            // The folders that went with the message, as chips under its images.
            Loader {
                id: foldersLoader
                anchors.right: parent.right
                y: parent.textHeight + parent.imagesHeight + 8
                width: Math.min(parent.width, 520)
                active: (head.folders || []).length > 0
                sourceComponent: Flow {
                    objectName: "messageFolders"
                    layoutDirection: Qt.RightToLeft
                    spacing: 6
                    Repeater {
                        model: head.folders
                        delegate: Rectangle {
                            required property string modelData
                            objectName: "messageFolder"
                            width: Math.min(chipRow.implicitWidth + 20, 520)
                            height: 26
                            radius: 13
                            color: AppPalette.surface
                            Accessible.role: Accessible.StaticText
                            Accessible.name: Texts.get("folderAttachmentSent", "Attached folder: %@")
                                                 .replace("%@", () => modelData)
                            Row {
                                id: chipRow
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                IconGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: "folder"
                                    color: AppPalette.accent
                                    font.pixelSize: 12
                                }
                                SafeLabel {
                                    width: Math.min(implicitWidth, 460)
                                    text: modelData
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    font.pixelSize: 12
                                    color: AppPalette.text
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }
                }
            }

            Loader {
                id: chipLoader
                anchors.right: parent.right
                active: head.developmentTaskFilename.length > 0
                sourceComponent: TaskAttachment {
                    filename: head.developmentTaskFilename
                    content: head.content
                }
            }

            Rectangle {
                id: bubble
                objectName: "userBubble"
                visible: head.developmentTaskFilename.length === 0
                anchors.right: parent.right
                readonly property real maximumWidth: Math.min(520, parent.width)
                width: Math.min(maximumWidth, bubbleText.implicitWidth + 32)
                implicitHeight: bubbleText.implicitHeight + 22
                radius: 18
                color: AppPalette.surface

                TextEdit {
                    id: bubbleText
                    objectName: "userBubbleText"
                    x: 16
                    y: 11
                    width: parent.width - 32
                    text: head.content
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    font.pixelSize: 14
                    color: AppPalette.text
                    selectionColor: AppPalette.controlAccent
                    selectedTextColor: AppPalette.text
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text

                    TextSpacing {
                        document: bubbleText.textDocument
                        lineSpacing: 5
                    }
                }
            }
        }
    }

    // ---- assistant -----------------------------------------------------------------

    Component {
        id: activityViewComponent
        ResponseActivityView {
            width: head.width
            activity: head.activity
            response: head.content
            isWriting: head.hasContent
            isStreaming: head.isStreaming
            messageID: head.messageID
            onOpenActivity: function (entryID, subagentID) {
                const model = App.model
                if (!model || !model.conversations.selectedID || !model.activity)
                    return
                model.activity.openActivity(model.conversations.selectedID, head.messageID, subagentID, entryID)
            }
        }
    }

    // The window screenshots the agent took for this reply, under its work.
    Loader {
        id: capturedLoader
        active: !head.isUser && (head.images || []).length > 0
        visible: active
        y: head.assistantHeight + 8
        width: Math.min(parent.width, 4 * 124)
        sourceComponent: ScreenshotAttachmentsStrip {
            objectName: "replyScreenshots"
            images: head.images
        }
    }

    // The last status of a reply whose rows carry no activity log.
    Component {
        id: activityLineComponent
        Row {
            objectName: "activityLine"
            spacing: 8
            Loader {
                active: head.isStreaming
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: ProgressSpinner {
                    running: true
                    width: 14
                    height: 14
                }
            }
            SafeLabel {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, head.width - 22)
                elide: Text.ElideRight
                text: head.activityTitle
                color: AppPalette.muted
                font.pixelSize: 13
            }
        }
    }

    Component {
        id: loadingComponent
        Row {
            objectName: "loadingLine"
            spacing: 8
            ProgressSpinner {
                running: true
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            SafeLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.get("generalLoadingContext", "Loading context and preparing a response…")
                color: AppPalette.muted
                font.pixelSize: 13
            }
        }
    }
}
