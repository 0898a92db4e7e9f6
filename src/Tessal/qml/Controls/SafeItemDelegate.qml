import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A list row for any text, drawn as plain text; a screen reader's Press clicks it. The
// list's current row, while the list has the keyboard, is outlined and reads as focused;
// a highlighted row reads as selected, and a combo box's list makes its highlighted row
// the current one.
ItemDelegate {
    id: control

    property bool current: ListView.isCurrentItem && ListView.view !== null && ListView.view.activeFocus

    font.pixelSize: 13
    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        font: control.font
        elide: Text.ElideRight
        color: AppPalette.text
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 30
        radius: 6
        color: control.down || control.highlighted || control.hovered ? AppPalette.selection : "transparent"
        border.width: control.visualFocus || control.current ? 2 : 0
        border.color: AppPalette.controlAccent
    }

    Accessible.name: text
    Accessible.focused: current || activeFocus
    Accessible.selected: highlighted
    Accessible.onPressAction: if (enabled) clicked()
}
