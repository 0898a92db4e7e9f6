import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A tool tip for any text, shown as plain text and at most eight lines of 360 pixels.
// Most are made when a hover begins: one that began by the pointer's move shows, one that
// began because the control slid under a resting pointer stays transparent until the
// pointer moves.
ToolTip {
    id: control

    property int movesAtStart: -1
    // Its parts are hidden, not its opacity, which the style's transitions animate.
    readonly property bool pointerMoved: PointerMotion.moves > movesAtStart

    delay: 600
    Component.onCompleted: movesAtStart = PointerMotion.startMark()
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
        visible: control.pointerMoved
        Accessible.ignored: true
    }

    background: Rectangle {
        visible: control.pointerMoved
        color: AppPalette.raised
        border.color: AppPalette.border
        radius: 6
    }
}
