import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A push button for any text: its label is plain text, its text is its accessible name,
// a screen reader's Press clicks it, and `toolTipText` shows as a plain tool tip.
Button {
    id: control

    property string toolTipText: ""
    property color foreground: AppPalette.text
    // False where Return must press nothing: an alert that may appear while the user types.
    property bool pressesOnReturn: true
    // Text.Wrap lets a label longer than the room it gets (a translation) take more lines.
    property int wrapMode: Text.NoWrap
    // Where the label sits: centred, or leading for the entries of a list or menu.
    property int textAlignment: Text.AlignHCenter
    // The tool tip, for a control that places it elsewhere than above itself.
    readonly property alias toolTip: tip

    font.pixelSize: 13
    hoverEnabled: true
    // Dimmed while it cannot be pressed, as every other button is.
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        font: control.font
        color: control.foreground
        wrapMode: control.wrapMode
        elide: Text.ElideRight
        horizontalAlignment: control.textAlignment
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 32
        radius: 6
        color: control.down ? AppPalette.raised : AppPalette.field
        border.width: control.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    // Return and Enter press the focused button, as Space does and as the desktop's other
    // toolkits do; a view's own Return (a dialog's default) is a shortcut and comes first.
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !event.isAutoRepeat
                && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier && enabled && pressesOnReturn) {
            if (checkable)
                toggle()
            clicked()
            event.accepted = true
        }
    }

    SafeToolTip {
        id: tip
        text: control.toolTipText
        visible: control.hovered && control.toolTipText.length > 0
    }
}
