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

    implicitHeight: isUser ? userLayout.implicitHeight : assistantLayout.implicitHeight

    Accessible.role: Accessible.Grouping
    Accessible.name: isUser ? Texts.get("generalYou", "YOU") : "Tessal"

    MarkdownDocument {
        id: document
        content: view.isUser ? "" : view.content
    }

    // ---- user ----------------------------------------------------------------------

    Item {
        id: userLayout
        visible: view.isUser
        width: parent.width
        implicitHeight: view.developmentTaskFilename.length > 0 ? chipLoader.implicitHeight : bubble.implicitHeight

        Loader {
            id: chipLoader
            anchors.right: parent.right
            active: view.isUser && view.developmentTaskFilename.length > 0
            sourceComponent: TaskAttachment {
                filename: view.developmentTaskFilename
                content: view.content
            }
        }

        Rectangle {
            id: bubble
            objectName: "userBubble"
            visible: view.isUser && view.developmentTaskFilename.length === 0
            anchors.right: parent.right
            readonly property real maximumWidth: Math.min(520, userLayout.width)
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
                text: view.isUser ? view.content : ""
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                font.pixelSize: 14
                color: AppPalette.text
                selectionColor: AppPalette.controlAccent
                selectedTextColor: AppPalette.text
                Accessible.name: text

                TextSpacing {
                    document: bubbleText.textDocument
                    lineSpacing: 5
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
        Row {
            objectName: "activityLine"
            visible: view.hasActivity
            spacing: 8
            BusyIndicator {
                visible: view.isStreaming
                running: visible
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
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

        Row {
            objectName: "loadingLine"
            visible: !view.isUser && view.content.length === 0 && view.isStreaming && !view.hasActivity
            spacing: 8
            BusyIndicator {
                running: parent.visible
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

        MarkdownContent {
            objectName: "markdownContent"
            width: parent.width
            visible: !view.isUser && !(view.content.length === 0 && view.isStreaming && !view.hasActivity)
                     && document.displayContent.length > 0
            document: document
        }

        IconButton {
            id: copyButton
            objectName: "copyResponseButton"
            visible: !view.isUser && !view.isStreaming && document.displayContent.length > 0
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

    // The confirmation lasts 1.5 s from the first press; it restarts only when the
    // button comes back on screen with the flag still set.
    Timer {
        id: copiedTimer
        interval: 1500
        running: view.copied && copyButton.visible
        onTriggered: view.copied = false
    }
}
