import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The narrow column at the left edge of the main window. It keeps no state: every mark
// is read from, and every action written to, the application model's navigation state.
Rectangle {
    id: rail

    readonly property var model: App.model
    readonly property var navigation: model ? model.navigation : null

    // Ends a live voice conversation and the answer of its turn.
    function endVoice() {
        if (model)
            model.voice.end(true)
    }
    function showPlugins() {
        endVoice()
        navigation.destination = Navigation.plugins
    }

    implicitWidth: 52
    width: 52
    color: AppPalette.raised
    Accessible.role: Accessible.ToolBar
    Accessible.name: Texts.get("sidebarNavigation", "Navigation")

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: 12
        spacing: 8

        RailButton {
            objectName: "railWorkspace"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.get("sidebarHome", "Workspace")
            symbol: "house.fill"
            selected: rail.navigation !== null && rail.navigation.destination === Navigation.workspace
            onClicked: rail.navigation.destination = Navigation.workspace
        }
        RailButton {
            objectName: "railScheduledTasks"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.get("scheduledTasks", "Scheduled tasks")
            symbol: "clock"
            selected: rail.navigation !== null && rail.navigation.showScheduledTasks
            onClicked: rail.navigation.showScheduledTasks = true
        }
        RailButton {
            objectName: "railPlugins"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.get("pluginsTitle", "Plugins")
            symbol: "puzzlepiece.extension"
            selected: rail.navigation !== null && rail.navigation.destination === Navigation.plugins
            onClicked: rail.showPlugins()
        }
        RailButton {
            id: advancedButton
            objectName: "railAdvancedTools"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.get("sidebarAdvancedTools", "Advanced tools")
            symbol: "ellipsis"
            iconWeight: Font.Bold
            selectable: false
            // Not over the open menu's first entry.
            showsToolTip: !advancedMenu.visible
            onClicked: advancedMenu.opened ? advancedMenu.close() : advancedMenu.open()

            SafeMenu {
                id: advancedMenu
                objectName: "railAdvancedMenu"
                title: advancedButton.text
                x: advancedButton.width + 4
                y: 0

                SafeMenuItem {
                    objectName: "railComputerControls"
                    text: Texts.get("sidebarMacControls", "Computer & browser controls…")
                    onTriggered: rail.navigation.showAutomation = true
                }
                SafeMenuItem {
                    objectName: "railMenuManageModels"
                    text: Texts.get("sidebarManageModels", "Manage Models…")
                    onTriggered: rail.navigation.showSetup = true
                }
                SafeMenuItem {
                    objectName: "railMenuPlugins"
                    text: Texts.get("pluginsTitle", "Plugins")
                    onTriggered: rail.showPlugins()
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        // Only while a transfer runs; absent otherwise, also to accessibility.
        Loader {
            id: transfer
            readonly property var downloads: rail.model ? rail.model.models.downloads : null
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            active: downloads !== null && downloads.hasActiveTransfer
            visible: active
            sourceComponent: ProgressSpinner {
                objectName: "railTransfer"
                running: true
                Accessible.role: Accessible.ProgressBar
                Accessible.name: Texts.get("sidebarManageModels", "Manage Models…")

                HoverHandler {
                    id: transferHover
                }
                SafeToolTip {
                    x: parent.width + 8
                    y: (parent.height - height) / 2
                    text: transfer.downloads ? transfer.downloads.activeTag : ""
                    visible: transferHover.hovered && text.length > 0
                }
            }
        }

        RailButton {
            objectName: "railManageModels"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.get("sidebarManageModels", "Manage Models…")
            symbol: "bolt.fill"
            selectable: false
            onClicked: rail.navigation.showSetup = true
        }
        RailButton {
            objectName: "railSettings"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.get("sidebarSettings", "Settings")
            symbol: "gearshape"
            selected: rail.navigation !== null && rail.navigation.destination === Navigation.settings
            Accessible.description: rail.model ? rail.model.models.selection.connectionLabel : ""
            onClicked: {
                rail.endVoice()
                rail.navigation.settingsSection = Navigation.sectionGeneral
                rail.navigation.destination = Navigation.settings
            }
        }
    }
}
