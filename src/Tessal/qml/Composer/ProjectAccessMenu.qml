import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The approval mode of project work in the composer: a button with the mode's symbol and
// title (in the warning colour for Full access) that opens a panel of the three modes
// with their descriptions and the scope notes. A row chooses its mode and closes the
// panel, even when nothing changed. Up and Down move between the rows, Space chooses,
// Escape closes.
SafeButton {
    id: menu

    // "askForApproval", "approveForMe" or "fullAccess".
    property string mode: "approveForMe"
    property bool canChange: false
    // The open folder, empty for none.
    property string workspacePath: ""
    property bool isPlan: false
    readonly property alias panel: panel

    signal choose(string mode)

    readonly property var modes: [
        { mode: "askForApproval", symbol: "hand.raised",
          title: Texts.get("workspaceAskForApproval", "Ask for approval"),
          description: Texts.get("workspaceAskForApprovalDescription", "Ask before running any project command.") },
        { mode: "approveForMe", symbol: "eye",
          title: Texts.get("workspaceApproveForMe", "Approve for me"),
          description: Texts.get("workspaceApproveForMeDescription", "Run trusted commands automatically; ask for other allowed commands.") },
        { mode: "fullAccess", symbol: "lock.shield",
          title: Texts.get("workspaceFullAccess", "Full access"),
          description: Texts.get("workspaceFullAccessDescription", "Run all permitted project commands without asking.") }
    ]
    readonly property var current: modes.find(entry => entry.mode === mode) || modes[1]
    readonly property color tint: mode === "fullAccess" ? AppPalette.warning : AppPalette.muted

    objectName: "projectAccessMenu"
    enabled: canChange
    text: current.title
    font.pixelSize: 12
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    toolTipText: Texts.get("workspaceApprovalQuestion", "How should Tessal actions be approved?")
    Accessible.description: toolTipText
    showsToolTip: !panel.visible
    onClicked: panel.opened ? panel.close() : panel.open()

    background: Rectangle {
        radius: height / 2
        color: panel.opened ? AppPalette.field : "transparent"
        border.width: menu.visualFocus ? 2 : 0
        border.color: AppPalette.controlAccent
    }
    // Given less than its natural width, the title is cut at its end, down to its first
    // three characters.
    readonly property real leastWidth: leftPadding + rightPadding + title.x
                                       + Math.min(title.implicitWidth, leastTitle.advanceWidth)
    TextMetrics {
        id: leastTitle
        font: menu.font
        text: menu.text.slice(0, 3) + "…"
    }
    contentItem: Item {
        implicitWidth: title.x + title.implicitWidth
        implicitHeight: Math.max(symbol.implicitHeight, title.implicitHeight)
        opacity: menu.enabled ? 1 : 0.4
        IconGlyph {
            id: symbol
            symbol: menu.current.symbol
            font.pixelSize: 12
            color: menu.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: title
            objectName: "projectAccessTitle"
            x: symbol.width + 5
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            text: menu.text
            textFormat: Text.PlainText
            IsolatedText.active: true
            elide: Text.ElideRight
            font: menu.font
            color: menu.tint
            Accessible.ignored: true
        }
    }

    Popup {
        id: panel
        objectName: "projectAccessPanel"
        width: 440
        // Under the button when the window has room there, else above it (the composer
        // sits at the window's foot).
        property bool opensAbove: false
        y: opensAbove ? -height - 4 : menu.height + 4
        PopupAccessibility.name: menu.toolTipText
        onAboutToShow: {
            const below = menu.mapToItem(null, 0, menu.height).y + 4
            opensAbove = menu.Window.height > 0 && menu.Window.height - below < implicitHeight + 8
        }
        padding: 12
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: rows.itemAt(Math.max(0, menu.modes.indexOf(menu.current))).forceActiveFocus()
        background: Rectangle {
            radius: 10
            color: AppPalette.field
            border.color: AppPalette.border
        }
        contentItem: Column {
            spacing: 8
            SafeLabel {
                width: parent.width
                text: Texts.get("workspaceApprovalQuestion", "How should Tessal actions be approved?")
                font.pixelSize: 12
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
            Repeater {
                id: rows
                model: menu.modes
                delegate: SafeRadioButton {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property color rowColor: selected && modelData.mode === "fullAccess" ? AppPalette.warning : AppPalette.text
                    objectName: "projectAccessRow_" + modelData.mode
                    width: parent.width
                    enabled: menu.canChange
                    text: modelData.title
                    padding: 6
                    // Checked only by the mode in effect.
                    selected: modelData.mode === menu.mode
                    Accessible.description: modelData.description
                    KeyNavigation.up: index > 0 ? rows.itemAt(index - 1) : null
                    KeyNavigation.down: index < 2 ? rows.itemAt(index + 1) : null
                    onClicked: {
                        menu.choose(modelData.mode)
                        panel.close()
                    }
                    background: Rectangle {
                        radius: 6
                        color: row.hovered ? AppPalette.selection : "transparent"
                        border.width: row.visualFocus ? 2 : 0
                        border.color: AppPalette.controlAccent
                    }
                    contentItem: Row {
                        spacing: 8
                        opacity: row.enabled ? 1 : 0.4
                        IconGlyph {
                            width: 16
                            symbol: row.modelData.symbol
                            font.pixelSize: 13
                            color: row.rowColor
                        }
                        Column {
                            width: row.availableWidth - 48
                            spacing: 2
                            Text {
                                width: parent.width
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                IsolatedText.active: true
                                font.pixelSize: 12
                                color: row.rowColor
                                Accessible.ignored: true
                            }
                            Text {
                                width: parent.width
                                text: row.modelData.description
                                textFormat: Text.PlainText
                                IsolatedText.active: true
                                wrapMode: Text.Wrap
                                font.pixelSize: 11
                                color: row.selected && row.modelData.mode === "fullAccess" ? AppPalette.warning : AppPalette.muted
                                Accessible.ignored: true
                            }
                        }
                        IconGlyph {
                            objectName: "projectAccessCheck"
                            symbol: "checkmark"
                            font.pixelSize: 13
                            color: row.rowColor
                            opacity: row.selected ? 1 : 0
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: AppPalette.border
            }
            SafeLabel {
                width: parent.width
                text: Texts.get("workspaceApprovalScope", "Edits stay inside the selected project. Blocked-command rules and separate plugin and computer-control approvals still apply.")
                font.pixelSize: 11
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
            SafeLabel {
                visible: menu.workspacePath.length === 0
                width: parent.width
                text: Texts.get("workspaceProjectRequired", "Choose a project to enable file edits and local commands.")
                font.pixelSize: 11
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "projectAccessFolder"
                visible: menu.workspacePath.length > 0
                width: parent.width
                text: menu.workspacePath
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.pixelSize: 11
                color: AppPalette.muted
                selectionColor: AppPalette.controlAccent
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            SafeLabel {
                objectName: "projectAccessPlanNote"
                visible: menu.isPlan
                width: parent.width
                text: Texts.get("workspacePlanningApprovalScope", "Plan is read-only. Approval choices apply when planning is turned off.")
                font.pixelSize: 11
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
        }
    }
}
