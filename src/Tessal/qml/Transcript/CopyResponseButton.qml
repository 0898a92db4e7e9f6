import QtQuick
import Tessal

// The copy button under a finished reply. `textToCopy` is called at the click, so that
// the reply is copied as it stands then. "Copied" lasts 1.5 s from the first press.
IconButton {
    id: button

    // Returns the text to put on the clipboard.
    property var textToCopy: function() { return "" }
    property bool copied: false
    // The reply's text: its opening words describe the button, so that a screen reader
    // tells the buttons of a chat's replies apart.
    property string replyText: ""
    readonly property int describedLength: 160

    objectName: "copyResponseButton"
    topPadding: 4
    symbol: copied ? "checkmark" : "doc.on.doc"
    foreground: copied ? AppPalette.success : AppPalette.muted
    toolTipText: copied ? Texts.get("generalCopied", "Copied") : Texts.get("generalCopyResponse", "Copy response")
    Accessible.description: {
        const words = replyText.slice(0, describedLength * 2).replace(/\s+/g, " ").trim()
        if (words.length <= describedLength)
            return words
        // Never half a surrogate pair.
        const cut = /[\uDC00-\uDFFF]/.test(words.charAt(describedLength)) ? describedLength - 1 : describedLength
        return words.slice(0, cut).trim() + "…"
    }
    onClicked: {
        Clipboard.setText(button.textToCopy())
        button.copied = true
    }

    Timer {
        interval: 1500
        running: button.copied
        onTriggered: button.copied = false
    }
}
