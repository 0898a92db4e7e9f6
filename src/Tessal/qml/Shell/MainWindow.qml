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
    tabsPresentation: App.workspaceTabs

    menuBar: AppMenuBar {
        commands: window.commands
        tabsPresentation: window.tabsPresentation
    }

    ContentView {
        id: content
        objectName: "contentView"
        anchors.fill: parent
        commands: window.commands
    }

    // The folder chooser the model asks for ("Choose Workspace…").
    LazyDialog {
        id: workspaceChooser
        objectName: "workspaceChooserMaker"
        dialogFile: Qt.resolvedUrl("WorkspaceFolderDialog.qml")
    }

    Connections {
        target: App.model ? App.model.workspace.projects : null
        function onFolderChooserRequested(token) {
            const chooser = workspaceChooser.dialog()
            if (!chooser) {
                App.model.workspace.projects.answerFolderChooser(token, "")
                return
            }
            chooser.token = token
            chooser.open()
        }
    }
}
