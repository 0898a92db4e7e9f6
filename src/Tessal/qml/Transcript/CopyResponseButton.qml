import QtQuick
import Tessal

// The copy button under a finished reply. `textToCopy` is called at the click, so that
// the reply is copied as it stands then. "Copied" lasts 1.5 s from the first press.
IconButton {
    id: button

    // Returns the text to put on the clipboard.
    property var textToCopy: function() { return "" }
    property bool copied: false

    objectName: "copyResponseButton"
    topPadding: 4
    symbol: copied ? "checkmark" : "doc.on.doc"
    foreground: copied ? AppPalette.success : AppPalette.muted
    toolTipText: copied ? Texts.get("generalCopied", "Copied") : Texts.get("generalCopyResponse", "Copy response")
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
