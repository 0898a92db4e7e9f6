import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Tessal

// The connection editor as a window of 570 by 700, modal over the window that shows the
// connections (its transient parent). It edits a new connection from `preset`
// ("deepSeek", "claude", "openAI" or "server") or the saved connection `connectionID`.
// Escape, Cancel and the close button close it without saving; closing it in any way
// cancels the running operation and calls `dismissed`. A save that made the connection
// the active one closes it too.
ApplicationWindow {
    id: window

    property string preset: ""
    property string connectionID: ""

    signal dismissed

    objectName: "connectionEditorWindow"
    title: Texts.get("appSettingsModelConnection", "Model connection")
    modality: Qt.WindowModal
    width: 570
    height: 700
    minimumWidth: 570
    minimumHeight: 700
    maximumWidth: 570
    maximumHeight: 700
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.highlightedText: AppPalette.text
    palette.placeholderText: AppPalette.muted

    // Made by the connection operations and owned by this window.
    readonly property QtObject editorState: App.model ? App.model.models.connections.makeConnectionEditor(window) : null

    Connections {
        target: window.editorState
        function onDismissRequested() { window.close() }
    }

    Component.onCompleted: {
        const started = editorState !== null
                        && (window.connectionID.length > 0 ? editorState.beginEditing(window.connectionID)
                                                           : editorState.beginNew(window.preset))
        if (started)
            show()
        else
            Qt.callLater(window.dismissed)
    }
    onClosing: {
        if (editorState)
            editorState.close()
        window.dismissed()
    }

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.close()
    }

    ConnectionEditorView {
        anchors.fill: parent
        editor: editorState
        onCloseRequested: window.close()
    }
}
