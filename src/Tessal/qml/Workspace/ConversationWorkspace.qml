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

    spacing: 0

    InspectorView {
        id: inspectorView
        appModel: App.model
    }

    // The workspace header, hidden while AppModel.isConversationModeLocked.
    TerminalSplitView {
        id: terminalSplit
        objectName: "terminalSplit"
        Layout.fillWidth: true
        Layout.fillHeight: true
        isPresented: inspectorView.showTerminal && !workspace.isChat

        panelContent: Loader {
            objectName: "terminalPanel"
            // Unloaded while hidden: Qt keeps the items of a hidden panel in the
            // accessibility tree, so the panel is built only while it shows, and it
            // starts from the recording so far.
            anchors.fill: parent
            active: terminalSplit.isPresented
            sourceComponent: CommandOutputPanel {
                id: terminal
                // Another chat's recording is hidden, and shown again on return.
                readonly property bool showsRecording: inspectorView.showsDevelopmentOutput
                anchors.fill: parent
                onShowsRecordingChanged: resetOutput(inspectorView.terminalText())
                onClearRequested: inspectorView.clearTerminal()
                onCloseRequested: inspectorView.showTerminal = false
                Component.onCompleted: showInitial(inspectorView.terminalText())

                Connections {
                    target: inspectorView
                    function onTerminalOutputAppended(text) { terminal.appendOutput(text) }
                    function onTerminalOutputTrimmed(characters, replacement) {
                        terminal.trimOutput(characters, replacement)
                    }
                    function onTerminalOutputReset() { terminal.resetOutput(inspectorView.terminalText()) }
                }
            }
        }

        WorkspaceSplitView {
            id: inspectorSplit
            objectName: "inspectorSplit"
            anchors.fill: parent
            kind: "inspector"
            isPresented: workspace.model !== null && workspace.model.isWorkspaceInspectorVisible

            panelContent: Loader {
                anchors.fill: parent
                // Built while shown or closing, gone once hidden (as the terminal's).
                active: inspectorSplit.panelInUse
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
            view: inspectorView
        }
    }
    Component {
        id: activityPanel
        ActivityPanel {}
    }
}
