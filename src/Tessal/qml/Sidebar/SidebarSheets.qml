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

    // One sheet per request: a new request builds a new sheet with fresh state. Each
    // sheet's file is loaded the first time it opens.
    Instantiator {
        objectName: "nameEditors"
        model: host.shownNameRequests
        delegate: LazyViewLoader {
            id: nameEditor
            required property var modelData
            viewFile: Qt.resolvedUrl("SidebarNameEditor.qml")
            properties: function () {
                const request = nameEditor.modelData
                return {
                    transientParent: host.Window.window,
                    heading: Texts.get(request.titleKey, request.title),
                    initialValue: request.initialValue,
                    save: name => host.viewState.saveName(name, request)
                }
            }
            // Its heading made when shown, in the language of the moment.
            onLoaded: {
                item.heading = Qt.binding(() => Texts.get(nameEditor.modelData.titleKey, nameEditor.modelData.title))
                item.failure = Qt.binding(() => host.viewState ? host.viewState.nameFailure : "")
            }
            Connections {
                target: nameEditor.item
                function onDismissed() {
                    const closing = nameEditor.modelData.id
                    Qt.callLater(() => {
                        if (host.viewState.nameRequest.id === closing)
                            host.viewState.nameRequest = ({})
                    })
                }
            }
        }
    }
    LazyViewLoader {
        id: projectEditor
        objectName: "projectEditorLoader"
        active: host.viewState && host.viewState.editingProject.length > 0
        viewFile: Qt.resolvedUrl("ProjectEditorWindow.qml")
        properties: function () {
            return { transientParent: host.Window.window, viewState: host.viewState,
                     projectPath: host.viewState.editingProject }
        }
        onLoaded: item.projectPath = Qt.binding(() => host.viewState.editingProject)
        Connections {
            target: projectEditor.item
            function onDismissed() { Qt.callLater(() => host.viewState.editingProject = "") }
        }
    }
    LazyViewLoader {
        id: archivedChats
        objectName: "archivedChatsLoader"
        active: host.viewState && host.viewState.showsArchivedChats
        viewFile: Qt.resolvedUrl("ArchivedChatsWindow.qml")
        properties: function () {
            return { transientParent: host.Window.window, viewState: host.viewState }
        }
        Connections {
            target: archivedChats.item
            function onDismissed() { Qt.callLater(() => host.viewState.showsArchivedChats = false) }
        }
    }
}
