import QtQuick
import Tessal

// The lines of one prose segment, 7 pixels apart; rows are kept while text is appended,
// so only the line that changed lays out again.
Column {
    id: prose

    // The segment's TessalMarkdownLines.
    property var lines

    spacing: 7

    Repeater {
        model: prose.lines
        delegate: MarkdownLine {
            width: prose.width
        }
    }
}
