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

        panelContent: LazyViewLoader {
            id: terminalPanel
            objectName: "terminalPanel"
            // Unloaded while hidden: Qt keeps the items of a hidden panel in the
            // accessibility tree, so the panel is built only while it shows (its file is
            // loaded the first time), and it starts from the recording so far.
            anchors.fill: parent
            active: terminalSplit.isPresented
            viewFile: Qt.resolvedUrl("../Inspector/CommandOutputPanel.qml")
            onLoaded: item.showInitial(inspectorView.terminalText())

            // Another chat's recording is hidden, and shown again on return.
            readonly property bool showsRecording: inspectorView.showsDevelopmentOutput
            onShowsRecordingChanged: if (item) item.resetOutput(inspectorView.terminalText())

            Connections {
                target: terminalPanel.item
                function onClearRequested() { inspectorView.clearTerminal() }
                function onCloseRequested() { inspectorView.showTerminal = false }
            }
            Connections {
                target: inspectorView
                enabled: terminalPanel.item !== null
                function onTerminalOutputAppended(text) { terminalPanel.item.appendOutput(text) }
                function onTerminalOutputTrimmed(characters, replacement) {
                    terminalPanel.item.trimOutput(characters, replacement)
                }
                function onTerminalOutputReset() { terminalPanel.item.resetOutput(inspectorView.terminalText()) }
            }
        }

        WorkspaceSplitView {
            id: inspectorSplit
            objectName: "inspectorSplit"
            anchors.fill: parent
            kind: "inspector"
            isPresented: workspace.model !== null && workspace.model.workspace.panel.inspectorVisible

            panelContent: LazyViewLoader {
                id: inspectorPanel
                readonly property bool showsActivity: workspace.model !== null
                                                      && workspace.model.navigation.hasTrackingSelection
                anchors.fill: parent
                // Built while shown or closing, gone once hidden (as the terminal's); each
                // file is loaded the first time it shows.
                active: inspectorSplit.panelInUse
                viewFile: showsActivity ? Qt.resolvedUrl("../Activity/ActivityPanel.qml")
                                        : Qt.resolvedUrl("../Inspector/ProjectInspector.qml")
                properties: function () {
                    return inspectorPanel.showsActivity ? {} : { view: inspectorView }
                }
            }

            WorkspaceContent {
                anchors.fill: parent
            }
        }

        // Folders, image files and image data dragged from another program land in the
        // composer; the area is outlined while a drop is possible.
        DropArea {
            id: drops
            objectName: "composerDropArea"
            readonly property var attachments: workspace.model ? workspace.model.attachments.state : null
            readonly property bool canAttach: attachments !== null
                                              && (attachments.canAttachFolders || attachments.canAttachScreenshots)
            anchors.fill: parent
            z: 10
            onEntered: function (drag) { drag.accepted = canAttach && ComposerRules.acceptsDrop(drag.urls, drag.formats) }
            onDropped: function (drop) {
                if (!canAttach || !ComposerRules.acceptsDrop(drop.urls, drop.formats))
                    return
                let images = []
                if (drop.urls.length === 0) {
                    const format = ComposerRules.imageFormat(drop.formats)
                    images = [drop.getDataAsArrayBuffer(format)]
                }
                if (workspace.model.attachments.acceptComposerDrop(drop.urls, images))
                    drop.accept(Qt.CopyAction)
            }

            Rectangle {
                objectName: "composerDropOutline"
                anchors.fill: parent
                visible: drops.containsDrag && drops.canAttach
                radius: 20
                color: "transparent"
                border.width: 1
                border.color: AppPalette.accent
                enabled: false
            }
        }
    }
}
