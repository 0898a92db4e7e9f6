import QtQuick
import Tessal

// The single main window: the rail beside the page of the current destination. At least
// 720 by 600 pixels, and as wide as the page in view needs.
TessalWindow {
    id: window
    objectName: "mainWindow"

    width: 1280
    height: 840
    minimumWidth: Math.max(720, content.minimumWidth)
    minimumHeight: 600

    menuBar: AppMenuBar {
        commands: window.commands
    }

    ContentView {
        id: content
        objectName: "contentView"
        anchors.fill: parent
        commands: window.commands
    }
}
