import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A sidebar folder's menu: "New subfolder…", "Rename folder…", "Move to" (the top level
// and every folder outside this one, by their paths, the current parent checked) and
// "Remove folder, keep contents".
SafeMenu {
    id: folderActions

    property var viewState
    property string folderID
    // Read when the menu opens; the menu's accessible name follows the fresh title.
    property var entries: ({})
    onAboutToShow: entries = viewState ? viewState.folderMenu(folderID) : ({})
    readonly property var targets: entries.targets || []

    objectName: "folderMenu"
    title: entries.name || ""

    SafeMenuItem {
        objectName: "folderMenuNewSubfolder"
        text: Texts.get("sidebarNewSubfolder", "New subfolder…")
        onTriggered: folderActions.viewState.requestNewFolder(folderActions.folderID)
    }
    SafeMenuItem {
        objectName: "folderMenuRename"
        text: Texts.get("sidebarRenameFolder", "Rename folder…")
        onTriggered: folderActions.viewState.requestRenameFolder(folderActions.folderID)
    }
    SafeMenu {
        id: moveMenu
        objectName: "folderMenuMoveTo"
        title: Texts.get("sidebarMoveTo", "Move to")
        SafeMenuItem {
            text: Texts.get("sidebarTopLevel", "Top level")
            checkable: true
            checked: folderActions.entries.topLevelChecked === true
            onToggled: checked = Qt.binding(() => folderActions.entries.topLevelChecked === true)
            onTriggered: folderActions.viewState.moveFolder(folderActions.folderID, "")
        }
    }
    Instantiator {
        model: folderActions.targets
        delegate: SafeMenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.checked === true
            onToggled: checked = Qt.binding(() => modelData.checked === true)
            onTriggered: folderActions.viewState.moveFolder(folderActions.folderID, modelData.id)
        }
        onObjectAdded: function (index, object) { moveMenu.insertItem(index + 1, object) }
        onObjectRemoved: function (index, object) { moveMenu.removeItem(object) }
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "folderMenuRemove"
        text: Texts.get("sidebarRemoveFolder", "Remove folder, keep contents")
        onTriggered: folderActions.viewState.removeFolder(folderActions.folderID)
    }
}
