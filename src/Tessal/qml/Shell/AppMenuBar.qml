import QtQuick
import Tessal

// The menu bar of the main and conversation windows: the application menu (settings,
// the model, plug-in and schedule commands, quit) and the File menu (new task, choose
// workspace) and the View menu (sidebar, inspector, terminal). The "Tabs" menu of the workspace tab commands comes with the workspace
// tabs. The shortcuts themselves are AppShortcuts'.
SafeMenuBar {
    required property AppCommands commands

    SafeMenu {
        objectName: "applicationMenu"
        title: Texts.productName

        SafeMenuItem {
            objectName: "menuSettings"
            text: Texts.get("menuSettings", "Settings…")
            shortcutText: "Ctrl+,"
            onTriggered: commands.settings()
        }
        MenuDivider {}
        SafeMenuItem {
            objectName: "menuManageModels"
            text: Texts.get("workspaceManageModels", "Manage Models…")
            onTriggered: commands.manageModels()
        }
        SafeMenuItem {
            objectName: "menuPlugins"
            text: Texts.get("pluginsTitle", "Plugins")
            onTriggered: commands.plugins()
        }
        SafeMenuItem {
            objectName: "menuScheduledTasks"
            text: Texts.get("scheduledTasks", "Scheduled tasks")
            onTriggered: commands.scheduledTasks()
        }
        MenuDivider {}
        SafeMenuItem {
            objectName: "menuQuit"
            text: Texts.get("menuQuit", "Quit")
            shortcutText: "Ctrl+Q"
            onTriggered: commands.quit()
        }
    }
    SafeMenu {
        objectName: "fileMenu"
        title: Texts.get("menuFile", "File")

        SafeMenuItem {
            objectName: "menuNewTask"
            text: Texts.get("generalNewTask", "New Task")
            shortcutText: "Ctrl+N"
            onTriggered: commands.newTask()
        }
        SafeMenuItem {
            objectName: "menuChooseWorkspace"
            text: Texts.get("generalChooseWorkspace", "Choose Workspace…")
            shortcutText: "Ctrl+Shift+O"
            onTriggered: commands.chooseWorkspace()
        }
    }
    SafeMenu {
        objectName: "viewMenu"
        title: Texts.get("menuView", "View")

        SafeMenuItem {
            objectName: "menuToggleSidebar"
            text: commands.showSidebar ? Texts.get("workspaceHideSidebar", "Hide sidebar")
                                       : Texts.get("workspaceShowSidebar", "Show sidebar")
            shortcutText: "Ctrl+Alt+S"
            onTriggered: commands.toggleSidebar()
        }
        SafeMenuItem {
            objectName: "menuToggleInspector"
            text: commands.isInspectorVisible ? Texts.get("headerHideInspector", "Hide inspector")
                                              : Texts.get("headerShowInspector", "Show inspector")
            shortcutText: "Ctrl+Alt+I"
            enabled: commands.canToggleInspector
            onTriggered: commands.toggleInspector()
        }
        SafeMenuItem {
            objectName: "menuShowTerminal"
            text: Texts.get("settingsTerminal", "Show terminal output")
            shortcutText: "Ctrl+`"
            checkable: true
            checked: commands.showTerminal
            enabled: !commands.isChat
            // The item toggles itself; the window's flag stays the one source.
            onTriggered: {
                commands.toggleTerminal()
                checked = Qt.binding(() => commands.showTerminal)
            }
        }
    }
}
