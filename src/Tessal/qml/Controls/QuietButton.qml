import QtQuick
import Tessal

// The quiet button style: the label in `foreground`, 7 pixels of padding, and a raised
// rounded fill only while pressed. Hover changes nothing; disabled draws at 40 %.
SafeButton {
    id: control

    padding: 7
    opacity: enabled ? 1 : 0.4

    background: Rectangle {
        radius: 6
        color: control.down ? AppPalette.raised : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
}
