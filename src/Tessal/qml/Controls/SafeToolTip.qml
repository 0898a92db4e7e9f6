import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A tool tip for any text, shown as plain text and at most eight lines of 360 pixels.
ToolTip {
    id: control

    delay: 600
    padding: 6
    width: Math.min(implicitWidth, 360 + leftPadding + rightPadding)
    font.pixelSize: 12

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        font: control.font
        wrapMode: Text.Wrap
        maximumLineCount: 8
        elide: Text.ElideRight
        color: AppPalette.text
        Accessible.ignored: true
    }

    background: Rectangle {
        color: AppPalette.raised
        border.color: AppPalette.border
        radius: 6
    }
}
