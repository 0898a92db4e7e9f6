import QtQuick
import Tessal

// The application's status line under the composer: one muted plain-text line, elided,
// with the whole text as a tool tip; screen readers read it as the status bar.
Item {
    id: status

    readonly property string text: App.model ? App.model.statusMessage : ""

    objectName: "statusLine"
    implicitHeight: label.implicitHeight
    Accessible.role: Accessible.StatusBar
    Accessible.name: text

    Text {
        id: label
        width: parent.width
        text: status.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 11
        color: AppPalette.muted
        Accessible.ignored: true
    }

    HoverHandler {
        id: hover
    }

    SafeToolTip {
        text: status.text
        visible: hover.hovered && label.truncated
    }
}
