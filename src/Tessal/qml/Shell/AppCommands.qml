import QtQml
import Tessal

// The application's commands, shared by the menu bar and the keyboard shortcuts of a
// window (one set per window). They act on the one application model, whichever window
// is in front.
QtObject {
    readonly property var model: App.model
    readonly property var navigation: model ? model.appNavigation : null

    function newTask() {
        if (model && !model.isShuttingDown)
            model.newConversation()
    }
    function chooseWorkspace() {
        if (model)
            model.chooseWorkspace()
    }
    function manageModels() {
        navigation.showSetup = true
    }
    function plugins() {
        model.endVoice(true)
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
