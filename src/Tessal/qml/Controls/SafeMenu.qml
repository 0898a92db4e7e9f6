import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A menu whose items are SafeMenuItems; Qt gives it its title as accessible name.
Menu {
    id: control

    delegate: SafeMenuItem {}
    padding: 4

    background: Rectangle {
        implicitWidth: 220
        implicitHeight: 28
        radius: 8
        color: AppPalette.surface
        border.color: AppPalette.border
    }
}
