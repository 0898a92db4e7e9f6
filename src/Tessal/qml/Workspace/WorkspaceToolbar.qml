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

    readonly property var navigation: App.model ? App.model.appNavigation : null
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

            // The overview and inspector controls, until the header's own actions take
            // this place.
            IconButton {
                id: overviewButton
                objectName: "taskOverviewButton"
                symbol: "slider.horizontal.3"
                symbolSize: 14
                padding: 6
                foreground: AppPalette.text
                toolTipText: Texts.get("headerOverview", "Task overview")
                onClicked: overviewPopup.opened ? overviewPopup.close() : overviewPopup.open()
                TaskOverviewPopup {
                    id: overviewPopup
                    x: overviewButton.width - width
                    y: overviewButton.height + 6
                }
            }
            IconButton {
                objectName: "inspectorToggle"
                symbol: "sidebar.left"
                symbolSize: 14
                padding: 6
                foreground: AppPalette.text
                enabled: toolbar.commands.canToggleInspector
                checkable: true
                checked: toolbar.commands.isInspectorVisible
                Accessible.checkable: true
                Accessible.checked: toolbar.commands.isInspectorVisible
                toolTipText: toolbar.commands.isInspectorVisible ? Texts.get("headerHideInspector", "Hide inspector")
                                                                 : Texts.get("headerShowInspector", "Show inspector")
                onClicked: {
                    toolbar.commands.toggleInspector()
                    checked = Qt.binding(() => toolbar.commands.isInspectorVisible)
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppPalette.border
    }
}
