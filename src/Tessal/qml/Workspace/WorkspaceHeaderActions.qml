import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The header's actions, 6 pixels apart on 30 × 30 faces: the selected chat's menu with
// its six shortcuts (at 40 % and disabled while the chat offers no actions), "Task
// overview", which opens the task overview, and the inspector control, at 40 % while
// the inspector cannot be shown or hidden.
Row {
    id: actions

    readonly property var model: App.model
    readonly property bool inspectorVisible: model !== null && model.workspace.panel.inspectorVisible
    readonly property bool canToggleInspector: model !== null && model.workspace.panel.canToggleInspector

    // Run before each icon control acts (the window shows the conversation).
    signal showConversation()

    objectName: "workspaceHeaderActions"
    spacing: 6

    IconButton {
        id: chatActions
        objectName: "headerChatActions"
        width: 30
        height: 30
        symbol: "ellipsis"
        symbolSize: 14
        foreground: AppPalette.text
        enabled: chatMenu.available
        opacity: enabled ? 1 : 0.4
        toolTipText: Texts.get("headerChatActions", "Chat actions")
        Accessible.name: toolTipText
        Accessible.role: Accessible.ButtonMenu
        onClicked: {
            actions.showConversation()
            // Its items first, so that it is placed by its full width.
            chatMenu.makeLazyItems()
            chatMenu.popup(chatActions, chatActions.width - chatMenu.width, chatActions.height + 4)
        }
        ChatMenuActions {
            id: chatMenu
            objectName: "headerChatMenu"
            conversationID: actions.model ? actions.model.conversations.selectedID : ""
            usesKeyboardShortcuts: true
            onRenameRequested: id => headerSheets.requestRenameChat(id)
        }
        SidebarViewState {
            id: headerSheets
            appModel: actions.model
        }
        SidebarSheets {
            viewState: headerSheets
        }
        // Only while their entry is enabled.
        Shortcut {
            sequence: "Ctrl+Alt+R"
            enabled: chatMenu.available
            onActivated: chatMenu.rename()
        }
        Shortcut {
            sequence: "Ctrl+Alt+P"
            enabled: chatMenu.available
            onActivated: chatMenu.choose("pin")
        }
        Shortcut {
            // Not Ctrl+Shift+U, IBus's Unicode entry.
            sequence: "Ctrl+Alt+U"
            enabled: chatMenu.available
            onActivated: chatMenu.choose("unread")
        }
        Shortcut {
            // Not Ctrl+Alt+L, which locks the screen on several desktops.
            sequence: "Ctrl+Alt+K"
            enabled: chatMenu.available
            onActivated: chatMenu.copy("link")
        }
        Shortcut {
            sequence: "Ctrl+Shift+C"
            enabled: chatMenu.entries.hasWorkingDirectory === true
            onActivated: chatMenu.copy("workingDirectory")
        }
        Shortcut {
            sequence: "Ctrl+Alt+A"
            enabled: chatMenu.entries.canArchive === true
            onActivated: chatMenu.choose("archive")
        }
    }
    IconButton {
        id: overview
        objectName: "headerOverview"
        width: 30
        height: 30
        symbol: "slider.horizontal.3"
        symbolSize: 14
        toolTipText: Texts.get("headerOverview", "Task overview")
        Accessible.name: toolTipText
        onClicked: {
            actions.showConversation()
            overviewPanel.active = true
            const panel = overviewPanel.item
            panel.opened ? panel.close() : panel.open()
        }
        // The overview is loaded the first time it opens.
        LazyViewLoader {
            id: overviewPanel
            active: false
            viewFile: Qt.resolvedUrl("TaskOverviewPopup.qml")
            onLoaded: {
                item.x = Qt.binding(() => overview.width - overviewPanel.item.width)
                item.y = Qt.binding(() => overview.height + 4)
            }
        }
    }
    IconButton {
        objectName: "headerInspector"
        width: 30
        height: 30
        symbol: "sidebar.right"
        symbolSize: 14
        enabled: actions.canToggleInspector
        opacity: enabled ? 1 : 0.4
        checkable: true
        checked: actions.inspectorVisible
        toolTipText: actions.inspectorVisible ? Texts.get("headerHideInspector", "Hide inspector")
                                              : Texts.get("headerShowInspector", "Show inspector")
        Accessible.name: toolTipText
        Accessible.checkable: true
        Accessible.checked: checked
        onClicked: {
            actions.showConversation()
            if (actions.model.workspace.panel && typeof actions.model.workspace.panel.toggleInspector === "function")
                actions.model.workspace.panel.toggleInspector()
            checked = Qt.binding(function() { return actions.inspectorVisible })
        }
    }
}
