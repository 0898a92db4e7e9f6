import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A sidebar folder's menu: "New subfolder…", "Rename folder…", "Move to" (the top level
// and every folder outside this one, by their paths, the current parent checked) and
// "Remove folder, keep contents".
SafeMenu {
    id: menu

    property var viewState
    property string folderID
    readonly property var entries: {
        const revision = viewState && viewState.appModel ? viewState.appModel.sidebarState.organizationRevision : 0
        return opened && viewState ? viewState.folderMenu(folderID) : ({targets: []})
    }
    readonly property var targets: entries.targets || []

    objectName: "folderMenu"
    title: entries.name || ""

    SafeMenuItem {
        objectName: "folderMenuNewSubfolder"
        text: Texts.get("sidebarNewSubfolder", "New subfolder…")
        onTriggered: menu.viewState.requestNewFolder(menu.folderID)
    }
    SafeMenuItem {
        objectName: "folderMenuRename"
        text: Texts.get("sidebarRenameFolder", "Rename folder…")
        onTriggered: menu.viewState.requestRenameFolder(menu.folderID)
    }
    SafeMenu {
        id: moveMenu
        objectName: "folderMenuMoveTo"
        title: Texts.get("sidebarMoveTo", "Move to")
        SafeMenuItem {
            text: Texts.get("sidebarTopLevel", "Top level")
            checkable: true
            checked: menu.entries.topLevelChecked === true
            onToggled: checked = Qt.binding(() => menu.entries.topLevelChecked === true)
            onTriggered: menu.viewState.moveFolder(menu.folderID, "")
        }
    }
    Instantiator {
        model: menu.targets
        delegate: SafeMenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.checked === true
            onToggled: checked = Qt.binding(() => modelData.checked === true)
            onTriggered: menu.viewState.moveFolder(menu.folderID, modelData.id)
        }
        onObjectAdded: function (index, object) { moveMenu.insertItem(index + 1, object) }
        onObjectRemoved: function (index, object) { moveMenu.removeItem(object) }
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "folderMenuRemove"
        text: Texts.get("sidebarRemoveFolder", "Remove folder, keep contents")
        onTriggered: menu.viewState.removeFolder(menu.folderID)
    }
}
