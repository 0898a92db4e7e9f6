import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A push button for any text: its label is plain text, its text is its accessible name,
// a screen reader's Press clicks it, and `toolTipText` shows as a plain tool tip.
Button {
    id: control

    property string toolTipText: ""
    property color foreground: AppPalette.text
    // Where the label sits: centred, or leading for the entries of a list or menu.
    property int textAlignment: Text.AlignHCenter
    // The tool tip, for a control that places it elsewhere than above itself.
    readonly property alias toolTip: tip

    font.pixelSize: 13
    hoverEnabled: true

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        font: control.font
        color: control.foreground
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

    SafeToolTip {
        id: tip
        text: control.toolTipText
        visible: control.hovered && control.toolTipText.length > 0
    }
}
