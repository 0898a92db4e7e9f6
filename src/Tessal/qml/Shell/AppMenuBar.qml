import QtQuick
import Tessal

// The menu bar of the main and conversation windows: the application menu (settings,
// the model, plug-in and schedule commands, quit), the File menu (new task, choose
// workspace), the View menu (sidebar, inspector, terminal) and the Tabs menu (new tab,
// then every workspace tab; only "New tab", disabled, in a window without workspace
// tabs). The shortcuts themselves are AppShortcuts'.
SafeMenuBar {
    id: menuBar

    required property AppCommands commands
    // The window's TessalWorkspaceTabsPresentation, or null.
    property QtObject tabsPresentation: null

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
    SafeMenu {
        id: tabsMenu
        objectName: "tabsMenu"
        title: Texts.get("browserTabs", "Tabs")

        SafeMenuItem {
            objectName: "menuNewTab"
            text: Texts.get("browserNewTab", "New tab")
            shortcutText: "Ctrl+T"
            enabled: menuBar.tabsPresentation !== null
            onTriggered: menuBar.tabsPresentation.newTab()
        }
        MenuDivider {
            visible: menuBar.tabsPresentation !== null
            height: visible ? implicitHeight : 0
        }
        // One item per tab, titled with the tab's own title.
        Instantiator {
            model: menuBar.tabsPresentation ? menuBar.tabsPresentation.tabItems : []
            delegate: SafeMenuItem {
                required property var modelData
                objectName: "menuTab"
                text: modelData.title
                checkable: false
                onTriggered: menuBar.tabsPresentation.selectTab(modelData.id)
            }
            onObjectAdded: function (index, object) { tabsMenu.insertItem(index + 2, object) }
            onObjectRemoved: function (index, object) { tabsMenu.removeItem(object) }
        }
    }
}
