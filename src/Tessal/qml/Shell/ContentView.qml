import QtQuick
import QtQuick.Layouts
import Tessal

// The main window's root view: the navigation rail beside the page of the destination
// (the settings screen, or the plug-ins or workspace content), the minimum width that
// window needs, and the sheets and alerts of the main window.
Item {
    id: root

    readonly property var model: App.model
    readonly property var navigation: model ? model.navigation : null
    // The window's commands, which hold its sidebar and terminal flags.
    property AppCommands commands: AppCommands {}
    readonly property bool showSidebar: commands.showSidebar
    readonly property bool isWorkspaceInspectorVisible: model !== null && model.workspace.panel.inspectorVisible
    // One minimum whatever the page: the settings and plug-ins pages fit it (they wrap and
    // scroll), so that opening one never widens the window the user sized.
    readonly property int minimumWidth: {
        if (!navigation)
            return 720
        if (showSidebar)
            return isWorkspaceInspectorVisible ? 1094 : 833
        return isWorkspaceInspectorVisible ? 873 : 720
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.canvas
    }

    // The rail beside the window's toolbar (the workspace toolbar, then the tools button)
    // and the page.
    RowLayout {
        anchors.fill: parent
        spacing: 0

        NavigationRail {
            id: rail
            Layout.fillHeight: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            WorkspaceToolbar {
                objectName: "workspaceToolbar"
                Layout.fillWidth: true
                commands: root.commands

                trailingItems: WorkspaceToolsButton {
                    objectName: "workspaceToolsButton"
                }
            }
            Loader {
                objectName: "destinationPage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: root.navigation && root.navigation.destination === Navigation.settings
                                 ? settingsPage : destinationContent
            }
        }
    }

    Component {
        id: settingsPage
        LazyViewLoader {
            viewFile: Qt.resolvedUrl("../Settings/SettingsView.qml")
        }
    }
    Component {
        id: destinationContent
        DestinationContent {
            commands: root.commands
            isWorkspaceInspectorVisible: root.isWorkspaceInspectorVisible
        }
    }

    // The sheets, each shown while its flag is set; closing one clears its flag. Manage
    // Models (660 by 690) and the automation centre (1020 by 790, modal, not operable while
    // a scheduled task runs) are windows of their own, larger than the main window may be.
    // Each is loaded on first use.
    LazyViewLoader {
        id: setupSheet
        objectName: "setupSheet"
        active: root.navigation !== null && root.navigation.showSetup
        viewFile: Qt.resolvedUrl("../Models/SetupSheet.qml")
        // Kept above the window it is opened from, and given the keyboard: opened from the
        // modal automation centre, it is the centre's child, which the centre does not block.
        // X11 records the owner (WM_TRANSIENT_FOR) of a dialog only, so it is made one; over
        // the modal centre it is modal too, since a window manager keeps a modal window above
        // the other windows of its owner.
        onLoaded: {
            item.transientParent = automationSheet.item && automationSheet.item.visible ? automationSheet.item
                                                                                       : root.Window.window
            item.flags = Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinMaxButtonsHint
            if (item.transientParent === automationSheet.item)
                item.modality = Qt.WindowModal
            item.show()
            item.requestActivate()
        }
        Connections {
            target: setupSheet.item
            function onDismissed() { root.navigation.showSetup = false }
        }
    }
    LazyViewLoader {
        id: automationSheet
        objectName: "automationSheet"
        active: root.navigation !== null && root.navigation.showAutomation
        viewFile: Qt.resolvedUrl("../Automation/AutomationCenterWindow.qml")
        properties: ({ appModel: root.model, transientParent: root.Window.window })
        Connections {
            target: automationSheet.item
            function onDismissed() { root.navigation.showAutomation = false }
        }
    }
    LazyViewLoader {
        id: scheduledTasksSheet
        objectName: "scheduledTasksSheet"
        active: root.navigation !== null && root.navigation.showScheduledTasks
        viewFile: Qt.resolvedUrl("../Schedules/ScheduledTasksSheet.qml")
        properties: ({ appModel: root.model })
        onLoaded: item.open()
        Connections {
            target: scheduledTasksSheet.item
            function onDismissed() { root.navigation.showScheduledTasks = false }
        }
    }
    // The hand-off sheet, shown while the model's hand-off flow holds a presentation;
    // closing it clears the presentation.
    LazyViewLoader {
        id: handoffSheet
        objectName: "chatHandoffSheetLoader"
        active: root.model !== null && root.model.handoff.flow.isPresented
        viewFile: Qt.resolvedUrl("../Handoff/ChatHandoffSheet.qml")
        properties: function () {
            return { sheetState: root.model.handoff.makeChatHandoffSheet(), transientParent: root.Window.window }
        }
        onLoaded: item.show()
        Connections {
            target: handoffSheet.item
            function onDismissed() { root.model.handoff.flow.dismiss() }
        }
    }
    // The editor of a task made from a chat's menu. The loader holds the editor, which
    // the engine owns, until the window closes; the window is made with it as it becomes
    // active (a function, since a bound object could still hold the previous editor).
    LazyViewLoader {
        id: chatScheduleEditor
        objectName: "chatScheduleEditor"
        property var editor: null
        active: editor !== null
        viewFile: Qt.resolvedUrl("../Schedules/ScheduledTaskEditorWindow.qml")
        properties: function () {
            return { editor: chatScheduleEditor.editor, transientParent: root.Window.window }
        }
        Connections {
            target: root.model ? root.model.schedules : null
            function onScheduledTaskEditorRequested(editor) { chatScheduleEditor.editor = editor }
        }
        Connections {
            target: chatScheduleEditor.item
            function onDismissed() { chatScheduleEditor.editor = null }
        }
    }

    // The integration review, shown while a review is pending and the model lets it be
    // on screen (not over another sheet of this window, not while quitting, only over
    // the chat whose run asks). The sheet goes away only when the review does or may no
    // longer be shown; the review then stays pending.
    LazyViewLoader {
        id: reviewPresenter
        objectName: "mcpReviewPresenter"
        readonly property var connections: root.model ? root.model.integrations.mcpConnections : null
        readonly property bool otherSheetShown: root.navigation !== null
            && (root.navigation.showSetup || root.navigation.showAutomation || root.navigation.showScheduledTasks)
        function canPresent() {
            return root.model !== null && !reviewPresenter.otherSheetShown && root.model.integrations.mcpConnections.canPresentReview()
        }
        active: connections !== null && connections.pendingReview.id !== undefined
                && root.model.conversations.selectedID !== undefined && canPresent()
        viewFile: Qt.resolvedUrl("../Integrations/MCPActionReviewSheet.qml")
        properties: ({ connections: reviewPresenter.connections, canRespond: reviewPresenter.canPresent,
                       transientParent: root.Window.window })
        onLoaded: item.show()
    }

    // While the approval alert is up, the page beside the rail takes no pointer input and
    // is dimmed; the rail and the menu bar stay usable.
    MouseArea {
        objectName: "approvalPageBlocker"
        anchors.fill: parent
        anchors.leftMargin: rail.width
        visible: approvalAlert.item !== null && approvalAlert.item.visible
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: function (wheel) { wheel.accepted = true }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.45)
        }
    }

    // The command approval alert, shown exactly while an approval is selected (another
    // chat shown hides it; its own chat brings it back) and the scheduled tasks are not
    // in front of it. It is loaded with the first approval and kept.
    LazyViewLoader {
        id: approvalAlert
        readonly property var approval: root.model !== null ? root.model.activity.requests.commandApprovalAlert : ({})
        anchors.fill: parent
        active: false
        function keepWhenAsked() {
            if (approval && approval.id !== undefined && String(approval.id).length > 0)
                active = true
        }
        onApprovalChanged: keepWhenAsked()
        Component.onCompleted: keepWhenAsked()
        viewFile: Qt.resolvedUrl("../Activity/CommandApprovalAlert.qml")
        properties: function () {
            return { approval: approvalAlert.approval,
                     held: root.navigation !== null && root.navigation.showScheduledTasks }
        }
        onLoaded: {
            item.approval = Qt.binding(() => approvalAlert.approval)
            item.held = Qt.binding(() => root.navigation !== null && root.navigation.showScheduledTasks)
        }
        Connections {
            target: approvalAlert.item
            function onRespond(allow, approvalID) { root.model.activity.requests.respondToCommandApproval(allow, approvalID) }
        }
    }
    // When an approval or a question arrives while the window is inactive, the window asks
    // for attention (the desktop's urgency hint).
    readonly property string waitingRequests: model !== null ? model.activity.requests.waitingRequests : "|"
    onWaitingRequestsChanged: {
        const window = Window.window
        if (waitingRequests !== "|" && window && !window.active) window.alert(0)
    }
    // Handlers still to come: install the rendered-page reader while the window is
    // shown, stop the foreground response when it closes, and keep the workspace tabs in
    // step with the selected conversation and the destination.
}
