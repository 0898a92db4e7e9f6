import QtQuick
import Tessal

// A text written by the assistant as a column of prose and code blocks, 15 pixels apart.
// It draws the segments of a MarkdownDocument (the display text of the reply); a segment
// keeps its delegate while more text arrives.
Column {
    id: content

    property MarkdownDocument document

    spacing: 15

    Repeater {
        model: content.document ? content.document.segments : null
        delegate: Loader {
            id: segment

            required property int segmentId
            required property bool isCode
            required property string language
            required property bool hasLanguage
            required property string code
            required property var lines

            width: content.width
            sourceComponent: isCode ? codeComponent : proseComponent
        }
    }

    Component {
        id: codeComponent
        CodeBlock {
            width: parent ? parent.width : 0
            code: parent ? parent.code : ""
            language: parent && parent.hasLanguage ? parent.language : Texts.get("generalCode", "code")
        }
    }

    Component {
        id: proseComponent
        MarkdownProse {
            width: parent ? parent.width : 0
            lines: parent ? parent.lines : null
        }
    }
}
