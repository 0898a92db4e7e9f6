import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The catalogue shown while no connection is selected: the "Available" and "Personal"
// tabs (with "Connected" beside them on Personal), the installed connections that pass
// the filter and the search, the catalogue cards the search leaves (on Available), or
// the empty state.
ColumnLayout {
    id: catalog

    required property PluginsPresentation presentation
    readonly property bool isLocked: App.model ? !App.model.integrations.mcpConnections.canManage : false
    readonly property var matches: presentation.catalogMatches
    readonly property bool hasInstalled: installedRepeater.count > 0

    spacing: 28

    component CatalogTab: AbstractButton {
        id: tab
        property int filter
        readonly property bool selected: filter === 0 ? catalog.presentation.filter === 0
                                                      : catalog.presentation.filter !== 0
        leftPadding: 18
        rightPadding: 18
        topPadding: 10
        bottomPadding: 10
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.PageTab
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: selected
        Accessible.onPressAction: if (enabled) clicked()
        onClicked: catalog.presentation.filter = filter
        contentItem: SafeLabel {
            text: tab.text
            font.pixelSize: 12
            font.weight: Font.Medium
            color: tab.selected ? AppPalette.text : AppPalette.muted
            Accessible.ignored: true
        }
        background: Rectangle {
            radius: height / 2
            color: tab.selected ? AppPalette.raised : "transparent"
            border.width: tab.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
    }

    component GroupTitle: SafeLabel {
        font.pixelSize: 14
        font.weight: Font.Medium
        Accessible.role: Accessible.Heading
    }

    // A group of the catalogue's cards, which stay while it is shown.
    component Group: ColumnLayout {
        property alias title: groupTitle.text
        default property alias cards: grid.data
        Layout.fillWidth: true
        spacing: 12
        GroupTitle {
            id: groupTitle
        }
        PluginCatalogGrid {
            id: grid
            Layout.fillWidth: true
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        CatalogTab {
            objectName: "pluginsAvailableTab"
            text: Texts.get("pluginsPublicCatalog", "Available")
            filter: 0
        }
        CatalogTab {
            objectName: "pluginsPersonalTab"
            text: Texts.get("pluginsPersonalCatalog", "Personal")
            filter: 1
        }
        Item {
            Layout.fillWidth: true
        }
        SafeCheckBox {
            objectName: "pluginsConnectedFilter"
            visible: catalog.presentation.filter !== 0
            text: Texts.get("pluginsConnected", "Connected")
            checked: catalog.presentation.filter === 2
            font.pixelSize: 12
            foreground: AppPalette.muted
            onCheckedChanged: {
                if (visible)
                    catalog.presentation.filter = checked ? 2 : 1
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: catalog.hasInstalled
        spacing: 12
        GroupTitle {
            text: Texts.get("pluginsInstalled", "Installed")
        }
        // A positioner, not a layout: the search and the filter remove rows while it is
        // shown. Laid out as the cards' grid, in columns of equal width.
        Grid {
            id: installedGrid
            objectName: "pluginsInstalledGrid"
            Layout.fillWidth: true
            columns: width >= 604 ? 2 : 1
            columnSpacing: 44
            rowSpacing: 6
            readonly property real cellWidth: Math.max(1, (width - columnSpacing * (columns - 1)) / columns)

            Repeater {
                id: installedRepeater
                model: catalog.presentation.installedRows
                delegate: PluginInstalledRow {
                    required property var model
                    width: installedGrid.cellWidth
                    presentation: catalog.presentation
                    profile: model
                    isLocked: catalog.isLocked
                }
            }
        }
    }

    Group {
        objectName: "pluginsDesignGroup"
        visible: catalog.matches.penpot === true
        title: Texts.get("pluginsDesign", "Design")
        PluginCatalogCard {
            objectName: "pluginsPenpotCard"
            visible: catalog.matches.penpot === true
            isPenpot: true
            isLocked: catalog.isLocked
            title: Texts.get("pluginsPenpotName", "Penpot")
            summary: Texts.get("pluginsPenpotSummary", "Read and update your designs")
            onAdd: catalog.presentation.addPenpot()
        }
    }

    Group {
        objectName: "pluginsToolsGroup"
        visible: catalog.matches.custom === true || catalog.matches.codex === true || catalog.matches.agent === true
        title: Texts.get("pluginsTools", "Developer tools")
        PluginCatalogCard {
            objectName: "pluginsCustomCard"
            visible: catalog.matches.custom === true
            isLocked: catalog.isLocked
            title: Texts.get("pluginsCustomName", "Custom MCP server")
            summary: Texts.get("pluginsCustomSummary", "Connect your own tools and services")
            onAdd: catalog.presentation.addConnection()
        }
        PluginCatalogCard {
            objectName: "pluginsCodexCard"
            visible: catalog.matches.codex === true
            isLocked: catalog.isLocked
            title: Texts.get("pluginsCodexName", "Codex plugins")
            summary: Texts.get("pluginsCodexSummary", "Browse this computer’s Codex plugin cache and prepare compatible connections. Requires Python 3.")
            onAdd: catalog.presentation.addCodexCatalog()
        }
        PluginCatalogCard {
            objectName: "pluginsAgentCard"
            visible: catalog.matches.agent === true
            isLocked: catalog.isLocked
            title: Texts.get("pluginsAgentBridgeName", "Claude & Codex bridge")
            summary: Texts.get("pluginsAgentBridgeSummary", "Bring local skills and cached plugins into your agent tasks")
            onAdd: catalog.presentation.addAgentCatalog()
        }
    }

    ColumnLayout {
        objectName: "pluginsEmptyState"
        Layout.fillWidth: true
        Layout.topMargin: 18
        Layout.bottomMargin: 18
        visible: !catalog.hasInstalled && !catalog.presentation.hasMatchingCatalog
        spacing: 12
        SafeLabel {
            objectName: "pluginsEmptyTitle"
            text: catalog.presentation.emptyTitle
            font.pixelSize: 14
            font.weight: Font.Medium
        }
        SafeLabel {
            Layout.fillWidth: true
            visible: catalog.presentation.showsEmptyBody
            text: Texts.get("pluginsEmptyBody", "Add Penpot or connect a server by URL or local command.")
            color: AppPalette.muted
            wrapMode: Text.Wrap
        }
    }
}
