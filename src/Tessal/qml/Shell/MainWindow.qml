import QtQuick
import QtQuick.Dialogs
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

    // The folder chooser the model asks for ("Choose Workspace…"): it answers with the
    // question's token, and with an empty address when cancelled.
    FolderDialog {
        id: workspaceChooser
        objectName: "workspaceChooser"
        property string token: ""
        title: Texts.get("statusChooseWorkspace", "Choose a workspace")
        acceptLabel: Texts.get("workspaceOpenProject", "Open project")
        currentFolder: App.model ? App.model.folderChooserStart() : ""
        onAccepted: App.model.answerFolderChooser(token, selectedFolder)
        onRejected: App.model.answerFolderChooser(token, "")
    }

    Connections {
        target: App.model
        function onFolderChooserRequested(token) {
            workspaceChooser.token = token
            workspaceChooser.open()
        }
    }
}
