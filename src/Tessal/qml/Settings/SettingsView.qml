import QtQuick
import Tessal

// The settings screen, shown in the settings window and as the main window's settings
// page. It holds its title only; the searchable sidebar of the settings sections and
// their pages go here, and the selected section lives in the navigation state.
Rectangle {
    objectName: "settingsView"

    implicitWidth: 901
    implicitHeight: 700
    color: AppPalette.canvas

    SafeLabel {
        x: 44
        y: 40
        width: Math.min(800, parent.width - 88)
        elide: Text.ElideRight
        text: Texts.get("sidebarSettings", "Settings")
        font.pixelSize: 28
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
    }
}
