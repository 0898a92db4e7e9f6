import QtQuick
import Tessal

// One message on its own. A user message is a right-aligned bubble of plain text (or the
// task attachment chip); any other message is an assistant reply across the width: its
// activity line, then the loading line or the reply as Markdown, then a copy button once
// the reply is no longer streaming. The transcript draws the same parts as rows of its
// list (TranscriptItems), so that a long reply builds only its visible lines.
Item {
    id: view

    property string messageID
    property string role
    property string content
    property bool isStreaming: false
    property string developmentTaskFilename: ""
    // The title of the last activity entry, empty when the reply has no activity.
    property string activityTitle: ""

    readonly property bool isUser: role === "user"
    readonly property string displayContent: isUser ? content : document.displayContent
    readonly property bool showsLoadingLine: !isUser && content.length === 0 && isStreaming && activityTitle.length === 0

    implicitHeight: assistantLayout.implicitHeight

    Accessible.role: Accessible.Grouping
    Accessible.name: isUser ? Texts.get("generalYou", "YOU") : "Tessal"
    // The reply's words as a reader says them, never its Markdown.
    Accessible.description: isUser || isStreaming ? "" : document.spokenText

    MarkdownDocument {
        id: document
        content: view.isUser ? "" : view.content
    }

    Column {
        id: assistantLayout
        width: parent.width
        spacing: 18

        MessageHead {
            width: parent.width
            visible: !isEmpty
            role: view.role
            content: view.content
            isStreaming: view.isStreaming
            developmentTaskFilename: view.developmentTaskFilename
            activityTitle: view.activityTitle
            showsLoadingLine: view.showsLoadingLine
        }

        MarkdownContent {
            objectName: "markdownContent"
            width: parent.width
            visible: !view.isUser && !view.showsLoadingLine && document.displayContent.length > 0
            document: document
        }

        Loader {
            active: !view.isUser && !view.isStreaming && document.displayContent.length > 0
            visible: active
            sourceComponent: CopyResponseButton {
                replyText: document.spokenText
                textToCopy: function() { return document.displayContent }
            }
        }
    }
}
