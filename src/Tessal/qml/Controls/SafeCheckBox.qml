import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A check box with a plain-text label beside its box, both centred on one line: the box
// is drawn in the application's colours and shows its check mark, and a screen reader's
// Press toggles it.
CheckBox {
    id: control

    property color foreground: AppPalette.text

    spacing: 8
    font.pixelSize: 13
    hoverEnabled: true

    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: control.checked ? AppPalette.controlAccent : AppPalette.field
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus || control.checked ? AppPalette.controlAccent : AppPalette.border
        IconGlyph {
            anchors.centerIn: parent
            visible: control.checked
            symbol: "checkmark"
            color: AppPalette.text
            font.pixelSize: 12
        }
    }

    contentItem: SafeLabel {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font: control.font
        color: control.foreground
        wrapMode: Text.Wrap
        Accessible.ignored: true
    }

    Accessible.name: text
    Accessible.onPressAction: if (enabled) toggle()
}
