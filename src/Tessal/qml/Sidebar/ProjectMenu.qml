import QtQuick
import QtQuick.Controls.Basic
import Tessal

// A sidebar project's menu: "Pin" or "Unpin", "Edit", "Section" (the top level and every
// folder by its path, the current one checked), "Reveal in file manager", "Archive
// chats" and "Remove project", the last two only while the project's work allows.
SafeMenu {
    id: projectActions

    property var viewState
    property string path
    // Read when the menu opens.
    property var entries: ({})
    onAboutToShow: entries = viewState ? viewState.projectMenu(path) : ({})
    readonly property var sections: entries.sections || []

    objectName: "projectMenu"
    title: Texts.get("sidebarProjectActions", "Project actions")

    SafeMenuItem {
        objectName: "projectMenuPin"
        text: projectActions.entries.pinned ? Texts.get("sidebarUnpin", "Unpin") : Texts.get("sidebarPin", "Pin")
        onTriggered: projectActions.viewState.toggleProjectPin(projectActions.path)
    }
    SafeMenuItem {
        objectName: "projectMenuEdit"
        text: Texts.get("sidebarEdit", "Edit")
        onTriggered: projectActions.viewState.editingProject = projectActions.path
    }
    MenuDivider {}
    SafeMenu {
        id: sectionMenu
        objectName: "projectMenuSection"
        title: Texts.get("sidebarSection", "Section")
        SafeMenuItem {
            text: Texts.get("sidebarTopLevel", "Top level")
            checkable: true
            checked: projectActions.sections.length > 0 && projectActions.sections[0].checked === true
            onToggled: checked = Qt.binding(() => projectActions.sections.length > 0 && projectActions.sections[0].checked === true)
            onTriggered: projectActions.viewState.moveProject(projectActions.path, "")
        }
        MenuDivider {
            visible: projectActions.sections.length > 1
            height: visible ? implicitHeight : 0
        }
    }
    Instantiator {
        model: projectActions.sections.slice(1)
        delegate: SafeMenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.checked === true
            onToggled: checked = Qt.binding(() => modelData.checked === true)
            onTriggered: projectActions.viewState.moveProject(projectActions.path, modelData.id)
        }
        onObjectAdded: function (index, object) { sectionMenu.insertItem(index + 2, object) }
        onObjectRemoved: function (index, object) { sectionMenu.removeItem(object) }
    }
    SafeMenuItem {
        objectName: "projectMenuReveal"
        text: Texts.get("sidebarRevealInFinder", "Reveal in file manager")
        onTriggered: projectActions.viewState.revealProject(projectActions.path)
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "projectMenuArchive"
        text: Texts.get("sidebarArchiveChats", "Archive chats")
        enabled: projectActions.entries.canArchive === true
        onTriggered: projectActions.viewState.archiveProjectChats(projectActions.path)
    }
    MenuDivider {}
    SafeMenuItem {
        objectName: "projectMenuRemove"
        text: Texts.get("sidebarRemoveProject", "Remove project")
        enabled: projectActions.entries.canRemove === true
        onTriggered: projectActions.viewState.removeProject(projectActions.path)
    }
}
