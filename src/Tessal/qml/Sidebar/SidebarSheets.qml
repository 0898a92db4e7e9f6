import QtQuick
import QtQuick.Window
import Tessal

// Where one sidebar view state's sheets open, as windows over the window this item is
// in: the name editor for its name request, the project editor for the project being
// edited and the archived chats. Each closes by clearing its request.
Item {
    id: host

    property var viewState
    // The name request on screen, changed only when its identity does.
    readonly property string nameRequestID: viewState && viewState.nameRequest.id !== undefined
                                            ? viewState.nameRequest.id : ""
    property var shownNameRequests: []
    onNameRequestIDChanged: shownNameRequests = nameRequestID.length > 0 ? [viewState.nameRequest] : []

    visible: false
    width: 0
    height: 0

    // One sheet per request: a new request builds a new sheet with fresh state.
    Instantiator {
        objectName: "nameEditors"
        model: host.shownNameRequests
        delegate: SidebarNameEditor {
            required property var modelData
            transientParent: host.Window.window
            heading: modelData.title
            initialValue: modelData.initialValue
            save: name => host.viewState.saveName(name, modelData)
            onDismissed: {
                const closing = modelData.id
                Qt.callLater(() => {
                    if (host.viewState.nameRequest.id === closing)
                        host.viewState.nameRequest = ({})
                })
            }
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
