import QtQuick
import QtQuick.Controls.Basic
import Tessal

// One choice of a set that the application holds (a mode, a setting): checked only while
// `selected` says so, never by a click itself, and read by screen readers as a radio
// button with that state. Its label is plain text, `toolTipText` a plain tool tip, and a
// screen reader's Press clicks it. A checkable Button would read as a check box.
RadioButton {
    id: control

    property bool selected: false
    property string toolTipText: ""
    property color foreground: AppPalette.text

    autoExclusive: false
    checked: selected
    hoverEnabled: true
    font.pixelSize: 13
    indicator: null
    spacing: 0

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        font: control.font
        color: control.foreground
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    onToggled: checked = Qt.binding(() => control.selected)

    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    SafeToolTip {
        text: control.toolTipText
        visible: control.hovered && control.toolTipText.length > 0
    }
}
