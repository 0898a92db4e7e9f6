import QtQuick
import QtQuick.Controls.Basic
import Tessal

// One message of the transcript. A user message is a right-aligned bubble of plain text
// (or the task attachment chip); any other message is an assistant reply across the
// width: its activity line, then the loading line or the reply as Markdown, then a copy
// button once the reply is no longer streaming.
Item {
    id: view

    property string messageID
    property string role
    property string content
    property bool isStreaming: false
    property string developmentTaskFilename: ""
    // The title of the last activity entry, empty when the reply has no activity.
    property string activityTitle: ""
    property bool hasActivity: activityTitle.length > 0
    property bool copied: false

    readonly property bool isUser: role === "user"
    readonly property string displayContent: isUser ? content : document.displayContent
    readonly property bool showsLoadingLine: !isUser && content.length === 0 && isStreaming && !hasActivity

    implicitHeight: isUser ? userLayout.implicitHeight : assistantLayout.implicitHeight

    Accessible.role: Accessible.Grouping
    Accessible.name: isUser ? Texts.get("generalYou", "YOU") : "Tessal"

    MarkdownDocument {
        id: document
        content: view.isUser ? "" : view.content
    }

    // ---- user ----------------------------------------------------------------------
    // Parts that are not shown are not built, so that screen readers do not list them.

    Loader {
        id: userLayout
        active: view.isUser
        visible: active
        width: parent.width
        sourceComponent: Item {
            implicitHeight: view.developmentTaskFilename.length > 0 ? chipLoader.implicitHeight : bubble.implicitHeight

            Loader {
                id: chipLoader
                anchors.right: parent.right
                active: view.developmentTaskFilename.length > 0
                sourceComponent: TaskAttachment {
                    filename: view.developmentTaskFilename
                    content: view.content
                }
            }

            Rectangle {
                id: bubble
                objectName: "userBubble"
                visible: view.developmentTaskFilename.length === 0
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
                    text: view.content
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

    Column {
        id: assistantLayout
        visible: !view.isUser
        width: parent.width
        spacing: 18

        // The last status of the reply's activity, in place of the activity view.
        Loader {
            active: !view.isUser && view.hasActivity
            visible: active
            sourceComponent: Row {
                objectName: "activityLine"
                spacing: 8
                Loader {
                    active: view.isStreaming
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: BusyIndicator {
                        running: true
                        width: 14
                        height: 14
                    }
                }
                SafeLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, assistantLayout.width - 22)
                    elide: Text.ElideRight
                    text: view.activityTitle
                    color: AppPalette.muted
                    font.pixelSize: 13
                }
            }
        }

        Loader {
            active: view.showsLoadingLine
            visible: active
            sourceComponent: Row {
                objectName: "loadingLine"
                spacing: 8
                BusyIndicator {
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

        MarkdownContent {
            objectName: "markdownContent"
            width: parent.width
            visible: !view.isUser && !view.showsLoadingLine && document.displayContent.length > 0
            document: document
        }

        Loader {
            id: copyLoader
            active: !view.isUser && !view.isStreaming && document.displayContent.length > 0
            visible: active
            sourceComponent: IconButton {
                objectName: "copyResponseButton"
                topPadding: 4
                symbol: view.copied ? "checkmark" : "doc.on.doc"
                foreground: view.copied ? AppPalette.success : AppPalette.muted
                toolTipText: view.copied ? Texts.get("generalCopied", "Copied") : Texts.get("generalCopyResponse", "Copy response")
                onClicked: {
                    Clipboard.setText(document.displayContent)
                    view.copied = true
                }
            }
        }
    }

    // The confirmation lasts 1.5 s from the first press; it restarts only when the
    // button comes back on screen with the flag still set.
    Timer {
        id: copiedTimer
        interval: 1500
        running: view.copied && copyLoader.active
        onTriggered: view.copied = false
    }
}
