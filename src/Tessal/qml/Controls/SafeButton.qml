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
    // False while the tool tip would be in the way (the button's own panel is open).
    property bool showsToolTip: true
    // The tool tip beside the button, for a button in a column, instead of above it.
    property bool toolTipBeside: false
    // Reported off on the accessibility bus while disabled (TessalButtonAccessible).
    readonly property bool reportsDisabledState: true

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

    // Built only while hovered: a transcript row holds several of these buttons.
    Loader {
        // The button's box, which the tool tip is placed against.
        width: control.width
        height: control.height
        active: control.hovered && control.showsToolTip && control.toolTipText.length > 0
        sourceComponent: control.toolTipBeside ? besideToolTip : aboveToolTip
    }
    Component {
        id: aboveToolTip
        SafeToolTip {
            text: control.toolTipText
            visible: true
        }
    }
    Component {
        id: besideToolTip
        SafeToolTip {
            x: control.width + 8
            y: (control.height - height) / 2
            text: control.toolTipText
            visible: true
        }
    }
}
