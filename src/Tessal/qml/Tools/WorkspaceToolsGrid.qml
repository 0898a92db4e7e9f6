import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The tool tiles at the top of the workspace tools: Changes, Terminal, Files, Side chat,
// New page and "More tools…" (plug-ins, scheduled tasks, computer and browser controls).
// Each tile but New page hands its action to `performTool`; the actions look at the tool
// availability again when they run.
ColumnLayout {
    id: grid

    // Runs (or keeps for later) a tool's action.
    property var performTool: function (action) { action() }
    signal newPageRequested

    readonly property var model: App.model
    // Read once per evaluation, on the changes of its inputs.
    readonly property var availability: {
        if (!model)
            return { projectToolsEnabled: false, sideChatConversationID: "" }
        model.composer.mode
        model.conversations.selectedID
        model.sideChats.windows.version
        return WorkspaceToolsAvailability.read(model)
    }
    readonly property bool projectTools: availability.projectToolsEnabled === true
    readonly property string workOnlyHint: Texts.get("toolsWorkOnlyHint", "Available in Work mode.")

    spacing: 6

    function showInspector(tab) {
        if (!WorkspaceToolsAvailability.read(model).projectToolsEnabled)
            return
        model.workspace.inspector.inspectorTab = tab
        model.navigation.showWorkspace = true
    }
    function toggleTerminal() {
        if (WorkspaceToolsAvailability.read(model).projectToolsEnabled)
            model.workspace.inspector.showTerminal = !model.workspace.inspector.showTerminal
    }
    function openSideChat() {
        const source = WorkspaceToolsAvailability.read(model).sideChatConversationID
        if (!source)
            return
        const created = model.sideChats.windows.newSideChat(source)
        if (created.length > 0 && App.windows)
            App.windows.openConversation(created)
    }

    SafeLabel {
        text: Texts.get("toolsToolsTitle", "Tools")
        font.weight: Font.Medium
        Layout.bottomMargin: 6
    }

    GridLayout {
        id: tiles
        Layout.fillWidth: true
        columns: 2
        rowSpacing: 6
        columnSpacing: 8
        // Two equal columns, whatever each tile's own text needs: every tile starts from
        // the same width and grows alike.
        readonly property real cellWidth: 1

        WorkspaceToolTile {
            objectName: "toolChanges"
            Layout.fillWidth: true
            Layout.preferredWidth: tiles.cellWidth
            text: Texts.get("toolsChanges", "Changes")
            symbol: "square.and.pencil"
            enabled: grid.projectTools
            toolTipText: grid.projectTools ? text : grid.workOnlyHint
            onClicked: grid.performTool(() => grid.showInspector(1))
        }
        WorkspaceToolTile {
            objectName: "toolTerminal"
            Layout.fillWidth: true
            Layout.preferredWidth: tiles.cellWidth
            text: Texts.get("toolsTerminal", "Terminal")
            symbol: "terminal"
            enabled: grid.projectTools
            toolTipText: grid.projectTools ? Texts.get("toolsTerminalHint", "Show command output from Work tasks.")
                                           : grid.workOnlyHint
            onClicked: grid.performTool(() => grid.toggleTerminal())
        }
        WorkspaceToolTile {
            objectName: "toolFiles"
            Layout.fillWidth: true
            Layout.preferredWidth: tiles.cellWidth
            text: Texts.get("toolsFiles", "Files")
            symbol: "doc.on.doc"
            enabled: grid.projectTools
            toolTipText: grid.projectTools ? text : grid.workOnlyHint
            onClicked: grid.performTool(() => grid.showInspector(0))
        }
        WorkspaceToolTile {
            objectName: "toolSideChat"
            Layout.fillWidth: true
            Layout.preferredWidth: tiles.cellWidth
            text: Texts.get("toolsSideChat", "Side chat")
            symbol: "bubble.left.and.bubble.right"
            enabled: String(grid.availability.sideChatConversationID || "").length > 0
            toolTipText: Texts.get("toolsSideChatHint", "Start a conversation and connect a model to open a side chat.")
            onClicked: grid.performTool(() => grid.openSideChat())
        }
        WorkspaceToolTile {
            objectName: "toolNewPage"
            Layout.fillWidth: true
            Layout.preferredWidth: tiles.cellWidth
            text: Texts.get("toolsNewPage", "New page")
            symbol: "doc.badge.plus"
            onClicked: grid.newPageRequested()
        }
        WorkspaceToolTile {
            id: moreTools
            objectName: "toolMoreTools"
            Layout.fillWidth: true
            Layout.preferredWidth: tiles.cellWidth
            text: Texts.get("toolsMoreTools", "More tools…")
            symbol: "square.grid.2x2"
            chevron: true
            Accessible.role: Accessible.ButtonMenu
            onClicked: morePopup.opened ? morePopup.close() : morePopup.open()

            Popup {
                id: morePopup
                objectName: "moreToolsPopup"
                y: moreTools.height + 4
                width: Math.max(220, moreTools.width)
                padding: 14
                focus: true
                PopupAccessibility.name: moreTools.text
                background: Rectangle {
                    color: AppPalette.raised
                    border.color: AppPalette.border
                    radius: 8
                }
                // A column, not a layout, as for every Repeater's rows.
                contentItem: RepeatedRows {
                    id: moreRows
                    spacing: 6
                    Repeater {
                        model: [
                            { name: "morePlugins", key: "workspacePlugins", text: "Plugins" },
                            { name: "moreScheduledTasks", key: "scheduledTasks", text: "Scheduled tasks" },
                            { name: "moreAutomation", key: "workspaceAdvancedTools",
                              text: "Computer & browser controls…" }
                        ]
                        delegate: QuietButton {
                            required property var modelData
                            required property int index
                            objectName: modelData.name
                            width: moreRows.rowWidth
                            height: Math.max(40, implicitHeight)
                            textAlignment: Text.AlignLeft
                            text: Texts.get(modelData.key, modelData.text)
                            Component.onCompleted: if (index === 0) forceActiveFocus()
                            onClicked: {
                                morePopup.close()
                                const chosen = index
                                grid.performTool(() => grid.runMoreTool(chosen))
                            }
                        }
                    }
                }
            }
        }
    }

    function runMoreTool(index) {
        const navigation = model.navigation
        if (index === 0) {
            model.voice.end(true)
            navigation.destination = Navigation.plugins
        } else if (index === 1) {
            navigation.showScheduledTasks = true
        } else {
            navigation.showAutomation = true
        }
    }
}
