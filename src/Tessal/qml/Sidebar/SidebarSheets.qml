import QtQuick
import QtQuick.Window
import Tessal

// Where one sidebar view state's sheets open, as windows over the window this item is
// in: the name editor for its name request, the project editor for the project being
// edited and the archived chats. Each closes by clearing its request.
Item {
    id: host

    property var viewState

    visible: false
    width: 0
    height: 0

    Loader {
        objectName: "nameEditorLoader"
        active: host.viewState && host.viewState.nameRequest.id !== undefined
        sourceComponent: SidebarNameEditor {
            readonly property var request: host.viewState.nameRequest
            transientParent: host.Window.window
            heading: request.title
            initialValue: request.initialValue
            save: name => host.viewState.saveName(name, request)
            onDismissed: Qt.callLater(() => host.viewState.nameRequest = ({}))
        }
    }
    Loader {
        objectName: "projectEditorLoader"
        active: host.viewState && host.viewState.editingProject.length > 0
        sourceComponent: ProjectEditorWindow {
            transientParent: host.Window.window
            viewState: host.viewState
            projectPath: host.viewState.editingProject
            onDismissed: Qt.callLater(() => host.viewState.editingProject = "")
        }
    }
    Loader {
        objectName: "archivedChatsLoader"
        active: host.viewState && host.viewState.showsArchivedChats
        sourceComponent: ArchivedChatsWindow {
            transientParent: host.Window.window
            viewState: host.viewState
            onDismissed: Qt.callLater(() => host.viewState.showsArchivedChats = false)
        }
    }
}
