import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A sidebar project's menu: "Pin" or "Unpin", "Edit", "Section" (the top level and every
// folder by its path, the current one checked), "Reveal in file manager", "Archive
// chats" and "Remove project", the last two only while the project's work allows.
SafeMenu {
    id: menu

    property var viewState
    property string path
    readonly property var entries: {
        const revision = viewState && viewState.appModel ? viewState.appModel.chatActionsState.version : 0
        return opened && viewState ? viewState.projectMenu(path) : ({sections: []})
    }
    readonly property var sections: entries.sections || []

    objectName: "projectMenu"
    title: Texts.get("sidebarProjectActions", "Project actions")

    SafeMenuItem {
        objectName: "projectMenuPin"
        text: menu.entries.pinned ? Texts.get("sidebarUnpin", "Unpin") : Texts.get("sidebarPin", "Pin")
        onTriggered: menu.viewState.toggleProjectPin(menu.path)
    }
    SafeMenuItem {
        objectName: "projectMenuEdit"
        text: Texts.get("sidebarEdit", "Edit")
        onTriggered: menu.viewState.editingProject = menu.path
    }
    MenuDivider {}
    SafeMenu {
        id: sectionMenu
        objectName: "projectMenuSection"
        title: Texts.get("sidebarSection", "Section")
        SafeMenuItem {
            text: Texts.get("sidebarTopLevel", "Top level")
            checkable: true
            checked: menu.sections.length > 0 && menu.sections[0].checked === true
            onToggled: checked = Qt.binding(() => menu.sections.length > 0 && menu.sections[0].checked === true)
            onTriggered: menu.viewState.moveProject(menu.path, "")
        }
        MenuDivider {
            visible: menu.sections.length > 1
            height: visible ? implicitHeight : 0
        }
    }
    Instantiator {
        model: menu.sections.slice(1)
        delegate: SafeMenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.checked === true
            onToggled: checked = Qt.binding(() => modelData.checked === true)
            onTriggered: menu.viewState.moveProject(menu.path, modelData.id)
        }
        onObjectAdded: function (index, object) { sectionMenu.insertItem(index + 2, object) }
        onObjectRemoved: function (index, object) { sectionMenu.removeItem(object) }
    }
    SafeMenuItem {
        objectName: "projectMenuReveal"
        text: Texts.get("sidebarRevealInFinder", "Reveal in file manager")
        onTriggered: menu.viewState.revealProject(menu.path)
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "projectMenuArchive"
        text: Texts.get("sidebarArchiveChats", "Archive chats")
        enabled: menu.entries.canArchive === true
        onTriggered: menu.viewState.archiveProjectChats(menu.path)
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "projectMenuRemove"
        text: Texts.get("sidebarRemoveProject", "Remove project")
        enabled: menu.entries.canRemove === true
        onTriggered: menu.viewState.removeProject(menu.path)
    }
}
