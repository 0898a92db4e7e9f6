import QtQuick
import QtQuick.Layouts
import Tessal

// The conversation tab: the workspace header (until the conversation's mode is fixed),
// then the terminal split (its command output shown outside Chat mode while the terminal
// is on) around the inspector split, which shows the activity panel while an activity is
// tracked, else the project inspector, beside the conversation.
ColumnLayout {
    id: workspace

    property AppCommands commands: AppCommands {}
    readonly property var model: App.model
    readonly property bool isChat: model !== null && model.composer.mode === "Chat"
    property string inspectorTab: "Files"

    spacing: 0

    // The workspace header, hidden while AppModel.isConversationModeLocked.
    TerminalSplitView {
        objectName: "terminalSplit"
        Layout.fillWidth: true
        Layout.fillHeight: true
        isPresented: workspace.commands.showTerminal && !workspace.isChat

        panelContent: CommandOutputPanel {
            anchors.fill: parent
            onCloseRequested: workspace.commands.showTerminal = false
        }

        WorkspaceSplitView {
            objectName: "inspectorSplit"
            anchors.fill: parent
            kind: "inspector"
            isPresented: workspace.model !== null && workspace.model.isWorkspaceInspectorVisible

            panelContent: Loader {
                anchors.fill: parent
                // Built only while shown, so that a hidden panel holds no views.
                active: workspace.model !== null && workspace.model.isWorkspaceInspectorVisible
                sourceComponent: workspace.model && workspace.model.appNavigation.hasTrackingSelection
                                 ? activityPanel : inspector
            }

            WorkspaceContent {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: inspector
        ProjectInspector {
            tab: workspace.inspectorTab
            onTabChosen: chosen => {
                if (chosen.length > 0)
                    workspace.inspectorTab = chosen
            }
        }
    }
    Component {
        id: activityPanel
        ActivityPanel {}
    }
}
