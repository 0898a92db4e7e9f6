import QtQuick
import QtQuick.Dialogs
import Tessal

// The folder chooser the model asks for ("Choose Workspace…"): it answers with the
// question's token, and with an empty address when cancelled.
FolderDialog {
    property string token: ""

    objectName: "workspaceChooser"
    title: Texts.get("statusChooseWorkspace", "Choose a workspace")
    acceptLabel: Texts.get("workspaceOpenProject", "Open project")
    currentFolder: App.model ? App.model.workspace.projects.folderChooserStart() : ""
    onAccepted: App.model.workspace.projects.answerFolderChooser(token, selectedFolder)
    onRejected: App.model.workspace.projects.answerFolderChooser(token, "")
}
