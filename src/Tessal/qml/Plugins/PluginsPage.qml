import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The plug-ins page: the header with the search field, refresh, plug-in settings and the
// add menu; the lock and error notices; the selected connection's page or the catalogue;
// and the security note. It opens the connection editor and the removal question as
// windows over the main window while the presentation holds a profile for them.
Rectangle {
    id: page

    required property PluginsPresentation presentation
    readonly property bool canManage: App.model ? App.model.integrations.mcpConnections.canManage : true
    readonly property bool showsDetail: presentation.selectedProfile.id !== undefined

    color: AppPalette.canvas

    Component.onDestruction: if (presentation) presentation.pageClosed()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 42 + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 32
            y: 42
            width: scroller.width - 64
            spacing: 28

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 12
                GridLayout {
                    id: header
                    Layout.fillWidth: true
                    columns: page.width >= 720 ? 2 : 1
                    columnSpacing: 12
                    rowSpacing: 12
                    SafeLabel {
                        Layout.fillWidth: true
                        text: Texts.get("pluginsTitle", "Plugins")
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                    }
                    // On a line of its own the row takes the page's width, and the search
                    // field gives way to the buttons on a narrow page.
                    RowLayout {
                        Layout.fillWidth: header.columns === 1
                        spacing: 12
                        Rectangle {
                            implicitWidth: 230
                            implicitHeight: 32
                            Layout.fillWidth: true
                            Layout.minimumWidth: 100
                            Layout.maximumWidth: 230
                            radius: 16
                            color: "transparent"
                            border.color: AppPalette.border
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 6
                                IconGlyph {
                                    symbol: "magnifyingglass"
                                    font.pixelSize: 14
                                    color: AppPalette.muted
                                }
                                TextField {
                                    id: searchField
                                    objectName: "pluginsSearchField"
                                    Layout.fillWidth: true
                                    text: page.presentation.searchQuery
                                    placeholderText: Texts.get("pluginsSearch", "Search plugins")
                                    placeholderTextColor: AppPalette.muted
                                    color: AppPalette.text
                                    font.pixelSize: 13
                                    background: Item {}
                                    leftPadding: 0
                                    rightPadding: 0
                                    Accessible.name: Texts.get("pluginsSearch", "Search plugins")
                                    onTextEdited: page.presentation.searchQuery = text
                                }
                                IconButton {
                                    minimumTarget: 28
                                    visible: page.presentation.searchQuery.length > 0
                                    symbol: "xmark"
                                    toolTipText: Texts.get("pluginsClearSearch", "Clear search")
                                    onClicked: page.presentation.searchQuery = ""
                                }
                            }
                        }
                        IconButton {
                            objectName: "pluginsRefresh"
                            minimumTarget: 28
                            symbol: "arrow.clockwise"
                            symbolSize: 15
                            implicitWidth: 24
                            implicitHeight: 24
                            toolTipText: Texts.get("pluginsRefresh", "Refresh plugins")
                            enabled: page.canManage
                            onClicked: page.presentation.refresh()
                        }
                        IconButton {
                            objectName: "pluginsSettings"
                            minimumTarget: 28
                            symbol: "gearshape"
                            symbolSize: 15
                            implicitWidth: 24
                            implicitHeight: 24
                            toolTipText: Texts.get("pluginsSettings", "Plugin settings")
                            onClicked: {
                                if (!App.model)
                                    return
                                App.model.voice.end(true)
                                App.model.navigation.settingsSection = Navigation.sectionPlugins
                                App.model.navigation.destination = Navigation.settings
                            }
                        }
                        SafeButton {
                            id: addButton
                            objectName: "pluginsAddMenuButton"
                            text: Texts.get("pluginsAdd", "Add")
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            enabled: page.canManage
                            onClicked: addMenu.popup(addButton, 0, addButton.height)
                        }
                        SafeMenu {
                            id: addMenu
                            title: Texts.get("pluginsAdd", "Add")
                            SafeMenuItem {
                                text: Texts.get("pluginsAddConnection", "Add MCP server…")
                                onTriggered: page.presentation.addConnection()
                            }
                            SafeMenuItem {
                                text: Texts.get("pluginsAddPenpot", "Add Penpot…")
                                onTriggered: page.presentation.addPenpot()
                            }
                            SafeMenuItem {
                                text: Texts.get("pluginsAddCodex", "Add Codex plugins…")
                                onTriggered: page.presentation.addCodexCatalog()
                            }
                            SafeMenuItem {
                                text: Texts.get("pluginsAddAgentBridge", "Add Claude & Codex bridge…")
                                onTriggered: page.presentation.addAgentCatalog()
                            }
                            MenuDivider {}
                            SafeMenuItem {
                                text: Texts.get("pluginsImportPenpot", "Import existing Penpot…")
                                onTriggered: if (page.presentation.connections) page.presentation.connections.importExistingPenpot()
                            }
                        }
                    }
                }
                SafeLabel {
                    Layout.fillWidth: true
                    text: Texts.get("pluginsSubtitle", "Connect plugins to let Tessal work across your tools.")
                    color: AppPalette.muted
                    wrapMode: Text.Wrap
                }
            }

            RowLayout {
                objectName: "pluginsLockNotice"
                visible: !page.canManage
                spacing: 6
                IconGlyph {
                    symbol: "hand.raised"
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
                SafeLabel {
                    text: Texts.get("pluginsReviewNote", "Finish or stop the current task to change connections.")
                    font.pixelSize: 11
                    color: AppPalette.muted
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: page.presentation.errorMessage.length > 0
                spacing: 6
                IconGlyph {
                    Layout.alignment: Qt.AlignTop
                    symbol: "exclamationmark.circle"
                    font.pixelSize: 14
                    color: AppPalette.warning
                }
                SafeSelectableText {
                    objectName: "pluginsErrorNotice"
                    Layout.fillWidth: true
                    text: page.presentation.errorMessage
                    color: AppPalette.warning
                }
            }

            Loader {
                Layout.fillWidth: true
                sourceComponent: page.showsDetail ? detailComponent : catalogComponent
            }

            SafeLabel {
                Layout.fillWidth: true
                Layout.topMargin: 28
                text: Texts.get("pluginsSecurityNote", "Connected services receive the tool arguments you send. Credentials stay in the keyring.")
                font.pixelSize: 11
                color: AppPalette.muted
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: detailComponent
        PluginDetailView {
            presentation: page.presentation
        }
    }
    Component {
        id: catalogComponent
        PluginCatalog {
            presentation: page.presentation
        }
    }

    // The editor, one window per edited profile.
    Loader {
        objectName: "mcpEditorLoader"
        active: page.presentation.editingProfileID.length > 0
        sourceComponent: MCPConnectionEditorWindow {
            transientParent: page.Window.window
            presentation: page.presentation
            onDismissed: Qt.callLater(() => page.presentation.closeEditor())
        }
    }
    Loader {
        objectName: "removePluginLoader"
        active: page.presentation.removingProfile.id !== undefined
        sourceComponent: RemovePluginWindow {
            transientParent: page.Window.window
            presentation: page.presentation
        }
    }
}
