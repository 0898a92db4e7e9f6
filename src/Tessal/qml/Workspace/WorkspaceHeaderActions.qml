import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The header's actions, 6 pixels apart on 30 × 30 faces: the chat menu (still to come:
// shown disabled), "Task overview", which opens the task overview, and the
// inspector control, at 40 % while the inspector cannot be shown or hidden.
Row {
    id: actions

    readonly property var model: App.model
    readonly property bool inspectorVisible: model !== null && model.revision >= 0
                                             && model.isWorkspaceInspectorVisible === true
    readonly property bool canToggleInspector: model !== null && model.revision >= 0
                                               && model.canToggleWorkspaceInspector === true

    // Run before each icon control acts (the window shows the conversation).
    signal showConversation()

    objectName: "workspaceHeaderActions"
    spacing: 6

    IconButton {
        objectName: "headerChatActions"
        width: 30
        height: 30
        symbol: "ellipsis"
        symbolSize: 14
        enabled: false
        toolTipText: Texts.get("headerChatActions", "Chat actions")
        Accessible.name: toolTipText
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
            overviewPanel.opened ? overviewPanel.close() : overviewPanel.open()
        }
        TaskOverviewPopup {
            id: overviewPanel
            x: overview.width - width
            y: overview.height + 4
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
            if (typeof actions.model.toggleWorkspaceInspector === "function")
                actions.model.toggleWorkspaceInspector()
            checked = Qt.binding(function() { return actions.inspectorVisible })
        }
    }
}
