import QtQuick
import Tessal

// The settings window, opened with Ctrl+, from any window.
TessalWindow {
    objectName: "settingsWindow"

    title: Texts.get("sidebarSettings", "Settings")
    width: 1080
    height: 780
    minimumWidth: 901
    minimumHeight: 700

    SettingsView {
        anchors.fill: parent
    }
}
