import QtQuick
import QtQuick.Layouts
import Tessal

// The main window's root view: the navigation rail beside the page of the destination
// (the settings screen, or the plug-ins or workspace content), the minimum width that
// page needs, and the sheets and alerts of the main window.
Item {
    id: root

    readonly property var model: App.model
    readonly property var navigation: model ? model.appNavigation : null
    // The window's commands, which hold its sidebar and terminal flags.
    property AppCommands commands: AppCommands {}
    readonly property bool showSidebar: commands.showSidebar
    readonly property bool isWorkspaceInspectorVisible: model !== null && App.gates.inspectorVisible
    readonly property int minimumWidth: {
        if (!navigation)
            return 720
        if (navigation.destination === Navigation.settings)
            return 953
        if (navigation.destination === Navigation.plugins)
            return 982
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
        SettingsView {}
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
    Loader {
        objectName: "setupSheet"
        active: root.navigation !== null && root.navigation.showSetup
        sourceComponent: SetupSheet {
            transientParent: root.Window.window
            onDismissed: root.navigation.showSetup = false
            Component.onCompleted: show()
        }
    }
    Loader {
        objectName: "automationSheet"
        active: root.navigation !== null && root.navigation.showAutomation
        sourceComponent: AutomationCenterWindow {
            appModel: root.model
            transientParent: root.Window.window
            onDismissed: root.navigation.showAutomation = false
        }
    }
    Loader {
        objectName: "scheduledTasksSheet"
        active: root.navigation !== null && root.navigation.showScheduledTasks
        sourceComponent: ScheduledTasksSheet {
            appModel: root.model
            onDismissed: root.navigation.showScheduledTasks = false
            Component.onCompleted: open()
        }
    }
    // The hand-off sheet, shown while the model's hand-off flow holds a presentation;
    // closing it clears the presentation.
    Loader {
        objectName: "chatHandoffSheetLoader"
        active: root.model !== null && root.model.handoff.isPresented
        sourceComponent: ChatHandoffSheet {
            sheetState: root.model.makeChatHandoffSheet()
            transientParent: root.Window.window
            onDismissed: root.model.handoff.dismiss()
            Component.onCompleted: show()
        }
    }
    // The editor of a task made from a chat's menu.
    Loader {
        id: chatScheduleEditor
        objectName: "chatScheduleEditor"
        property var editor: null
        active: editor !== null
        sourceComponent: ScheduledTaskEditorWindow {
            editor: chatScheduleEditor.editor
            transientParent: root.Window.window
            onDismissed: chatScheduleEditor.editor = null
        }
        Connections {
            target: root.model
            function onScheduledTaskEditorRequested(editor) { chatScheduleEditor.editor = editor }
        }
    }

    // The integration review, shown while a review is pending and the model lets it be
    // on screen (not over another sheet of this window, not while quitting, only over
    // the chat whose run asks). The sheet goes away only when the review does or may no
    // longer be shown; the review then stays pending.
    Loader {
        id: reviewPresenter
        objectName: "mcpReviewPresenter"
        readonly property var connections: root.model ? root.model.mcpConnections : null
        readonly property bool otherSheetShown: root.navigation !== null
            && (root.navigation.showSetup || root.navigation.showAutomation || root.navigation.showScheduledTasks)
        function canPresent() {
            return root.model !== null && !reviewPresenter.otherSheetShown && root.model.canPresentMCPReview()
        }
        active: connections !== null && connections.pendingReview.id !== undefined
                && root.model.selectedConversationID !== undefined && canPresent()
        sourceComponent: MCPActionReviewSheet {
            connections: reviewPresenter.connections
            canRespond: reviewPresenter.canPresent
            transientParent: root.Window.window
            Component.onCompleted: show()
        }
    }

    // The command approval alert, shown exactly while an approval is selected (another
    // chat shown hides it; its own chat brings it back).
    CommandApprovalAlert {
        approval: root.model !== null ? App.gates.commandApprovalAlert : ({})
        onRespond: function (allow, approvalID) { root.model.respondToCommandApproval(allow, approvalID) }
    }
    // When an approval or a question arrives while the window is inactive, the window asks
    // for attention (the desktop's urgency hint).
    readonly property string waitingRequests: model !== null ? App.gates.waitingRequests : "|"
    onWaitingRequestsChanged: {
        const window = Window.window
        if (waitingRequests !== "|" && window && !window.active) window.alert(0)
    }
    // Handlers still to come: install the rendered-page reader while the window is
    // shown, stop the foreground response when it closes, and keep the workspace tabs in
    // step with the selected conversation and the destination.
}
