import QtQml
import Tessal

// The application's commands, shared by the menu bar and the keyboard shortcuts of a
// window (one set per window). They act on the one application model, whichever window
// is in front.
QtObject {
    readonly property var model: App.model
    readonly property var navigation: model ? model.navigation : null
    readonly property bool isChat: model !== null && model.composer.mode === "Chat"

    // The window's project sidebar, and the command output below the conversation (the
    // inspector's; never shown in Chat mode).
    property bool showSidebar: true
    readonly property bool showTerminal: model !== null && model.workspace.inspector.showTerminal
    readonly property bool canToggleInspector: model !== null && model.workspace.panel.canToggleInspector
    readonly property bool isInspectorVisible: model !== null && model.workspace.panel.inspectorVisible

    function toggleSidebar() {
        showSidebar = !showSidebar
    }
    function toggleInspector() {
        if (canToggleInspector)
            model.workspace.panel.toggleInspector()
    }
    function toggleTerminal() {
        if (model && !isChat)
            model.workspace.inspector.showTerminal = !showTerminal
    }

    function newTask() {
        if (model && !model.shuttingDown)
            model.conversations.newConversation()
    }
    function chooseWorkspace() {
        if (model)
            model.workspace.projects.chooseWorkspace()
    }
    function manageModels() {
        navigation.showSetup = true
    }
    function plugins() {
        model.voice.end(true)
        navigation.destination = Navigation.plugins
    }
    function scheduledTasks() {
        navigation.showScheduledTasks = true
    }
    function settings() {
        if (App.windows)
            App.windows.openSettings()
    }
    function quit() {
        if (App.windows)
            App.windows.requestQuit()
    }
}
