import QtQuick
import QtQuick.Window
import Tessal

// Where the connections list opens the connection editor: `openNew(preset)` for a new
// connection ("deepSeek", "claude", "openAI" or "server" for a blank one) and
// `openEditing(connectionID)` for a saved one. The editor stays above the window this
// item is in. One editor at a time: a request while one is open is refused (false).
Item {
    id: host

    readonly property bool isOpen: loader.active
    property string preset: ""
    property string connectionID: ""

    function openNew(preset) {
        return open(preset, "")
    }
    function openEditing(connectionID) {
        return open("", connectionID)
    }
    function open(preset, connectionID) {
        if (loader.active)
            return false
        host.preset = preset
        host.connectionID = connectionID
        loader.active = true
        return true
    }

    visible: false
    width: 0
    height: 0

    Loader {
        id: loader
        objectName: "connectionEditorLoader"
        active: false
        sourceComponent: ConnectionEditorWindow {
            transientParent: host.Window.window
            preset: host.preset
            connectionID: host.connectionID
            onDismissed: Qt.callLater(() => loader.active = false)
        }
    }
}
