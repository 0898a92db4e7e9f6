import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The switch of a settings row: `text` is the row's title, not shown (the row shows
// it) but kept as the switch's accessible name; a screen reader's Press toggles it.
Switch {
    id: control

    display: AbstractButton.IconOnly
    // The Basic style draws the text whatever `display` says; the row shows the title,
    // and the content only keeps the indicator's room.
    contentItem: Item {
        implicitWidth: control.indicator ? control.indicator.width : 0
        implicitHeight: control.indicator ? control.indicator.height : 0
    }
    font: SettingsStyle.detail
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.onPressAction: if (enabled) toggle()
}
