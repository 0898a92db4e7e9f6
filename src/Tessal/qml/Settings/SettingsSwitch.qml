import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The switch of a settings row: `text` is the row's title, not shown (the row shows
// it) but kept as the switch's accessible name; a screen reader's Press toggles it.
Switch {
    id: control

    // The Basic style's label ignores `display`: an empty content item keeps only the
    // indicator, which then sits at the left padding.
    indicator: SwitchTrack {
        button: control
    }
    contentItem: Item {
        implicitWidth: control.indicator ? control.indicator.width : 0
        implicitHeight: control.indicator ? control.indicator.height : 0
    }
    font: SettingsStyle.detail
    focusPolicy: Qt.StrongFocus
    Accessible.name: text
    Accessible.onPressAction: if (enabled) toggle(), toggled()
}
