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

        lazyItems: MenuItems {
            SafeMenuItem {
                objectName: "menuSettings"
                text: Texts.get("menuSettings", "Settings…")
                shortcutText: "Ctrl+,"
                onTriggered: menuBar.commands.settings()
            }
            MenuDivider {}
            SafeMenuItem {
                objectName: "menuManageModels"
                text: Texts.get("workspaceManageModels", "Manage Models…")
                onTriggered: menuBar.commands.manageModels()
            }
            SafeMenuItem {
                objectName: "menuPlugins"
                text: Texts.get("pluginsTitle", "Plugins")
                onTriggered: menuBar.commands.plugins()
            }
            SafeMenuItem {
                objectName: "menuScheduledTasks"
                text: Texts.get("scheduledTasks", "Scheduled tasks")
                onTriggered: menuBar.commands.scheduledTasks()
            }
            MenuDivider {}
            SafeMenuItem {
                objectName: "menuQuit"
                text: Texts.get("menuQuit", "Quit")
                shortcutText: "Ctrl+Q"
                onTriggered: menuBar.commands.quit()
            }
        }
    }
    SafeMenu {
        objectName: "fileMenu"
        title: Texts.get("menuFile", "File")

        lazyItems: MenuItems {
            SafeMenuItem {
                objectName: "menuNewTask"
                text: Texts.get("generalNewTask", "New Task")
                shortcutText: "Ctrl+N"
                onTriggered: menuBar.commands.newTask()
            }
            SafeMenuItem {
                objectName: "menuChooseWorkspace"
                text: Texts.get("generalChooseWorkspace", "Choose Workspace…")
                shortcutText: "Ctrl+Shift+O"
                onTriggered: menuBar.commands.chooseWorkspace()
            }
        }
    }
    SafeMenu {
        objectName: "viewMenu"
        title: Texts.get("menuView", "View")

        lazyItems: MenuItems {
            SafeMenuItem {
                objectName: "menuToggleSidebar"
                text: menuBar.commands.showSidebar ? Texts.get("workspaceHideSidebar", "Hide sidebar")
                                           : Texts.get("workspaceShowSidebar", "Show sidebar")
                shortcutText: "Ctrl+Alt+S"
                onTriggered: menuBar.commands.toggleSidebar()
            }
            SafeMenuItem {
                objectName: "menuToggleInspector"
                text: menuBar.commands.isInspectorVisible ? Texts.get("headerHideInspector", "Hide inspector")
                                                  : Texts.get("headerShowInspector", "Show inspector")
                shortcutText: "Ctrl+Alt+I"
                enabled: menuBar.commands.canToggleInspector
                onTriggered: menuBar.commands.toggleInspector()
            }
            SafeMenuItem {
                objectName: "menuShowTerminal"
                text: Texts.get("settingsTerminal", "Show terminal output")
                shortcutText: "Ctrl+`"
                checkable: true
                checked: menuBar.commands.showTerminal
                enabled: !menuBar.commands.isChat
                // The item toggles itself; the window's flag stays the one source.
                onTriggered: {
                    menuBar.commands.toggleTerminal()
                    checked = Qt.binding(() => menuBar.commands.showTerminal)
                }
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
        // One item per tab, titled with the tab's own title; the selected tab's is checked.
        Instantiator {
            model: menuBar.tabsPresentation ? menuBar.tabsPresentation.tabRows : null
            delegate: SafeMenuItem {
                required property string tabID
                required property string title
                objectName: "menuTab"
                text: title
                checkable: true
                checked: menuBar.tabsPresentation !== null && menuBar.tabsPresentation.selectedTabID === tabID
                onTriggered: {
                    menuBar.tabsPresentation.selectTab(tabID)
                    // A press of the checked item leaves it checked.
                    checked = Qt.binding(() => menuBar.tabsPresentation !== null
                                         && menuBar.tabsPresentation.selectedTabID === tabID)
                }
            }
            onObjectAdded: function (index, object) { tabsMenu.insertItem(index + 2, object) }
            onObjectRemoved: function (index, object) { tabsMenu.removeItem(object) }
        }
    }
}
