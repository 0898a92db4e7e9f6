import QtQuick
import QtQuick.Templates as T
import Tessal

// The track and knob of the application's switches. On is a filled accent track with a
// light knob at the trailing end; off is a dark outlined track with a muted knob at the
// leading end, so the two states differ in colour, fill and place. Keyboard focus adds
// an outline; a disabled switch is faded.
Rectangle {
    id: track

    required property T.AbstractButton button
    readonly property bool on: button.checked

    implicitWidth: 40
    implicitHeight: 22
    x: button.text ? (button.mirrored ? button.width - width - button.rightPadding : button.leftPadding)
                    : button.leftPadding + (button.availableWidth - width) / 2
    y: button.topPadding + (button.availableHeight - height) / 2
    radius: height / 2
    color: on ? AppPalette.controlAccent : AppPalette.field
    border.width: button.visualFocus ? 2 : 1
    border.color: button.visualFocus ? AppPalette.text : on ? AppPalette.controlAccent : AppPalette.muted
    opacity: button.enabled ? 1 : 0.45

    Rectangle {
        objectName: "switchKnob"
        width: track.height - 8
        height: width
        radius: width / 2
        y: 4
        x: track.on !== track.button.mirrored ? track.width - width - 4 : 4
        color: track.on ? "white" : AppPalette.muted
    }
}
