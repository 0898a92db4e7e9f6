import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The page of one saved connection: back to all plug-ins, the header with its status
// and actions, the settings card (what it connects to, the arguments of a local command
// as they were saved, the enable switch, the tool access, "Edit connection"), the tools
// the server offers in a list that builds only the rows in view, and the Penpot help.
ColumnLayout {
    id: detail

    required property PluginsPresentation presentation
    readonly property var profile: presentation.selectedProfile
    readonly property bool canManage: App.model ? App.model.integrations.mcpConnections.canManage : true
    readonly property bool working: profile.busy === true

    spacing: 28

    SafeButton {
        objectName: "pluginsBackToAll"
        text: "\u2039 " + Texts.get("pluginsBackToAll", "All plugins")
        foreground: AppPalette.muted
        font.pixelSize: 12
        font.weight: Font.Medium
        flat: true
        background: Item {}
        onClicked: detail.presentation.showAll()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        PluginAvatar {
            isPenpot: detail.profile.isPenpot === true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            SafeLabel {
                objectName: "pluginDetailName"
                Layout.fillWidth: true
                text: detail.profile.name || ""
                font.pixelSize: 26
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
            }
            SafeLabel {
                objectName: "pluginDetailStatus"
                Layout.fillWidth: true
                text: detail.profile.status || ""
                color: AppPalette.muted
                elide: Text.ElideRight
            }
        }
        PluginConnectionActions {
            presentation: detail.presentation
            profile: detail.profile
            isLocked: !detail.canManage
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 36
        radius: 12
        color: AppPalette.surface
        ColumnLayout {
            id: card
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 18
            SafeLabel {
                text: Texts.get("pluginsDetails", "Connection details")
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            // Keys and values in two columns, each pair aligned on its first line; a long
            // value wraps under its own column.
            GridLayout {
                objectName: "pluginDetailGrid"
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 10
                SafeLabel {
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBaseline
                    text: detail.profile.transportTitle || ""
                    color: AppPalette.muted
                }
                SafeSelectableText {
                    objectName: "pluginDetailValue"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBaseline
                    text: detail.profile.detail || ""
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "monospace"
                    font.pixelSize: 11
                }
                // A local command's arguments as saved: a bridge keeps the project folder of
                // the time it was added.
                SafeLabel {
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBaseline
                    visible: argumentsValue.visible
                    text: Texts.get("pluginsArguments", "Arguments")
                    color: AppPalette.muted
                }
                SafeSelectableText {
                    id: argumentsValue
                    objectName: "pluginDetailArguments"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignLeft | Qt.AlignBaseline
                    visible: detail.profile.isLocal === true && (detail.profile.arguments || "").length > 0
                    text: detail.profile.arguments || ""
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: "monospace"
                    font.pixelSize: 11
                }
            }
            RowLayout {
                spacing: 12
                SafeLabel {
                    text: Texts.get("pluginsEnabled", "Enabled")
                    color: AppPalette.muted
                    Accessible.ignored: true
                }
                SettingsSwitch {
                    objectName: "pluginEnabledSwitch"
                    text: Texts.get("pluginsEnabled", "Enabled")
                    checked: detail.profile.enabled === true
                    enabled: detail.canManage && !detail.working
                    onToggled: {
                        detail.presentation.setProfileEnabled(detail.profile.id, checked)
                        checked = Qt.binding(() => detail.profile.enabled === true)
                    }
                }
            }
            RowLayout {
                spacing: 6
                IconGlyph {
                    symbol: "hand.raised"
                    font.pixelSize: 13
                    color: AppPalette.muted
                }
                SafeLabel {
                    text: detail.profile.permissionTitle || ""
                    color: AppPalette.muted
                }
            }
            QuietButton {
                objectName: "pluginDetailEdit"
                text: Texts.get("pluginsEdit", "Edit connection")
                foreground: AppPalette.muted
                enabled: detail.canManage && !detail.working
                onClicked: detail.presentation.editConnection(detail.profile.id)
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 12
        SafeLabel {
            text: Texts.get("pluginsToolsTitle", "Available tools")
            font.pixelSize: 14
            font.weight: Font.Medium
            Accessible.role: Accessible.Heading
        }
        // Tools the server advertised that could not be offered, each with its reason.
        // Out of the layout: the rows change while shown.
        RepeatedRows {
            id: leftOutRows
            Layout.fillWidth: true
            spacing: parent.spacing
            Repeater {
                model: detail.presentation.leftOutTools
                delegate: ColumnLayout {
                    required property var modelData
                    objectName: "pluginLeftOutTool"
                    width: leftOutRows.rowWidth
                    spacing: 2
                    SafeText {
                        Layout.fillWidth: true
                        text: modelData.name
                        font.family: "monospace"
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                    SafeLabel {
                        Layout.fillWidth: true
                        text: modelData.reason
                        color: AppPalette.warning
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        SafeLabel {
            objectName: "pluginsNoTools"
            visible: toolList.count === 0
            text: Texts.get("pluginsNoTools", "No tools discovered.")
            color: AppPalette.muted
        }
        ListView {
            id: toolList
            objectName: "pluginToolList"
            Layout.fillWidth: true
            // Its own scrolling, so that only the rows in view are built.
            Layout.preferredHeight: Math.min(contentHeight, 560)
            visible: count > 0
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: detail.presentation.tools
            Accessible.name: Texts.get("pluginsToolsTitle", "Available tools")
            ScrollBar.vertical: ScrollBar {}
            delegate: ColumnLayout {
                required property string name
                required property string description
                required property bool hasDescription
                required property bool readOnly
                required property string access
                width: ListView.view.width
                spacing: 0
                PluginToolRow {
                    Layout.fillWidth: true
                    name: parent.name
                    description: parent.description
                    hasDescription: parent.hasDescription
                    readOnly: parent.readOnly
                    access: parent.access
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: AppPalette.border
                }
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: detail.profile.isPenpot === true
        spacing: 12
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("pluginsPenpotHelp", "Open your design file in Penpot and choose MCP → Connect.")
            color: AppPalette.muted
            wrapMode: Text.Wrap
        }
        SafeButton {
            text: Texts.get("pluginsPenpotDocs", "Penpot setup instructions")
            foreground: AppPalette.accent
            font.pixelSize: 12
            flat: true
            background: Item {}
            onClicked: Qt.openUrlExternally("https://help.penpot.app/mcp/")
        }
    }
}
