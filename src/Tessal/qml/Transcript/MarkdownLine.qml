import QtQuick
import Tessal

// One line of a prose segment: a spacer, a heading, a bullet, a quote or a line of text,
// its inline Markdown as escaped rich text that the user can select. A click on a link
// goes to the link opener, which checks the target again; the hovered target shows as a
// tool tip, as the address field shows an address. A line too long for rich text comes as
// a piece of plain text, shown as typed and laid out as plain text (rich layout of it
// would stall the window).
Item {
    id: line

    required property string kind
    required property int level
    required property string html
    required property bool isPlain
    required property string plainText

    readonly property bool isHeading: kind === "heading"
    readonly property real spaceAbove: isHeading ? (level === 3 ? 5 : 7) : (kind === "quote" ? 5 : 0)
    readonly property real spaceBelow: kind === "quote" ? 5 : 0
    readonly property real textX: kind === "bullet" ? bullet.implicitWidth + 9 : (kind === "quote" ? 2 + 11 : 0)

    // A live reply's first line before its first words: no text, and no room.
    readonly property bool isAwaited: kind === "text" && html.length === 0 && plainText.length === 0

    implicitHeight: kind === "blank" ? 3 : isAwaited ? 0 : spaceAbove + lineText.implicitHeight + spaceBelow

    Text {
        id: bullet
        visible: line.kind === "bullet"
        y: line.spaceAbove
        // Laid out only on a bullet's line: most lines are prose.
        text: visible ? "•" : ""
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.7)
        Accessible.ignored: true
    }

    Rectangle {
        visible: line.kind === "quote"
        y: line.spaceAbove
        width: 2
        height: lineText.implicitHeight
        radius: 1
        color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.4)
    }

    // One view for either: a line of rich text as its escaped HTML, a plain piece as typed
    // (laid out as plain text, never as rich).
    TextEdit {
        id: lineText
        objectName: line.isPlain ? "markdownPlainText" : "markdownLineText"
        visible: line.kind !== "blank" && !line.isAwaited
        x: line.textX
        y: line.spaceAbove
        width: line.width - x
        // The text comes once the view is complete, with its width: given before, it would be
        // laid out first as one unwrapped line and then again at the width.
        property bool complete: false
        Component.onCompleted: complete = true
        text: !complete || line.kind === "blank" ? "" : line.isPlain ? line.plainText : line.html
        textFormat: line.isPlain ? TextEdit.PlainText : TextEdit.RichText
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        font.pixelSize: line.isHeading ? (line.level === 1 ? 17 : line.level === 2 ? 15 : 13) : 14
        font.weight: line.isHeading ? Font.DemiBold : Font.Normal
        color: line.kind === "quote" ? AppPalette.muted
                                     : Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.92)
        selectionColor: AppPalette.controlAccent
        selectedTextColor: AppPalette.text
        Accessible.role: line.isHeading ? Accessible.Heading : Accessible.StaticText
        Accessible.name: line.isPlain ? text : length >= 0 ? getText(0, length) : ""
        Accessible.ignored: line.kind === "blank" || line.isAwaited
        onLinkActivated: link => LinkOpener.open(link, App.model ? App.model.conversations.actions : null)

        TextSpacing {
            document: lineText.textDocument
            lineSpacing: 5
        }

        // Built only while a link is hovered: a reply has hundreds of lines.
        Loader {
            active: lineText.hoveredLink.length > 0
            sourceComponent: SafeToolTip {
                objectName: "markdownLinkToolTip"
                // Where the link goes as the address field would show it: a look-alike of
                // a slash or a letter, a mark drawn through one, or a hidden control shows
                // as what it is.
                text: LinkAddress.shown(lineText.hoveredLink)
                visible: true
            }
        }
    }
}
