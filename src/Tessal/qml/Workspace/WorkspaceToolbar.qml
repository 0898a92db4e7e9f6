import QtQuick
import QtQuick.Layouts
import Tessal

// The main window's toolbar: in the workspace destination the sidebar button at the
// leading edge, a flexible space, then the workspace header's actions at the trailing
// edge; in the other destinations it is empty.
Rectangle {
    id: toolbar
    objectName: "workspaceToolbar"

    required property AppCommands commands
    // The header actions (the chat menu, the task overview and the inspector control).
    property alias headerActions: actionsSlot.data
    // What the window puts after the toolbar's own items (the tools button).
    property alias trailingItems: trailingSlot.data

    readonly property var navigation: App.model ? App.model.navigation : null
    readonly property bool inWorkspace: navigation !== null && navigation.destination === Navigation.workspace

    implicitHeight: 40
    color: AppPalette.sidebar
    Accessible.role: Accessible.ToolBar
    Accessible.name: Texts.get("menuView", "View")

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 12
        spacing: 0
        visible: toolbar.inWorkspace

        WorkspaceNavigationControls {
            showSidebar: toolbar.commands.showSidebar
            onToggleRequested: show => toolbar.commands.showSidebar = show
        }
        Item {
            Layout.fillWidth: true
        }
        Row {
            id: actionsSlot
            objectName: "headerActionsSlot"
            spacing: 6

            WorkspaceHeaderActions {}
        }
        Row {
            id: trailingSlot
            objectName: "toolbarTrailingSlot"
            Layout.leftMargin: 6
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppPalette.border
    }
}
