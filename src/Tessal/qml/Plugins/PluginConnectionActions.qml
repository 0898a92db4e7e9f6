import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// Connect, Disconnect or Cancel for one saved connection, and its menu: "Edit
// connection", "Disable plugin"/"Enable plugin" and "Remove". Used by the detail page's
// header and the installed rows (`compact`: only the menu, with "Connection details"
// and the connect entry in it). Everything is disabled while `isLocked`.
RowLayout {
    id: actions

    required property PluginsPresentation presentation
    // The row of the connection: id, name, busy, connected, enabled.
    required property var profile
    property bool isLocked: false
    property bool compact: false

    readonly property bool working: profile.busy === true
    readonly property bool live: profile.connected === true
    // The menu and its button are named by their connection: a list of rows otherwise
    // reads "Connection details" on every one.
    readonly property string optionsName: Texts.get("pluginsConnectionOptions", "Options for %@")
                                              .replace("%@", () => profile.name || "")

    spacing: 6
    enabled: !isLocked

    ProgressSpinner {
        visible: actions.working
        running: visible
        implicitWidth: 16
        implicitHeight: 16
        Accessible.ignored: true
    }
    QuietButton {
        objectName: "pluginPrimaryAction"
        visible: !actions.compact
        font.pixelSize: 12
        font.weight: Font.Bold
        text: actions.working ? Texts.get("pluginsCancel", "Cancel")
                              : actions.live ? Texts.get("pluginsDisconnect", "Disconnect")
                                             : Texts.get("pluginsConnect", "Connect")
        enabled: actions.working || actions.live || actions.profile.enabled === true
        onClicked: {
            if (actions.working || actions.live)
                actions.presentation.disconnectProfile(actions.profile.id)
            else
                actions.presentation.connectProfile(actions.profile.id)
        }
    }
    IconButton {
        id: menuButton
        objectName: "pluginActionsMenu"
        minimumTarget: 28
        symbol: "ellipsis"
        symbolSize: 14
        foreground: AppPalette.text
        toolTipText: actions.optionsName
        implicitWidth: 24
        implicitHeight: 24
        onClicked: menu.popup(menuButton, 0, menuButton.height)
    }
    SafeMenu {
        id: menu
        title: actions.optionsName
        SafeMenuItem {
            visible: actions.compact
            height: visible ? implicitHeight : 0
            text: Texts.get("pluginsDetails", "Connection details")
            onTriggered: actions.presentation.select(actions.profile.id)
        }
        SafeMenuItem {
            visible: actions.compact
            height: visible ? implicitHeight : 0
            text: actions.working ? Texts.get("pluginsCancel", "Cancel")
                                  : actions.live ? Texts.get("pluginsDisconnect", "Disconnect")
                                                 : Texts.get("pluginsConnect", "Connect")
            enabled: actions.working || actions.live || actions.profile.enabled === true
            onTriggered: {
                if (actions.working || actions.live)
                    actions.presentation.disconnectProfile(actions.profile.id)
                else
                    actions.presentation.connectProfile(actions.profile.id)
            }
        }
        SafeMenuItem {
            objectName: "pluginEditAction"
            text: Texts.get("pluginsEdit", "Edit connection")
            enabled: !actions.working
            onTriggered: actions.presentation.editConnection(actions.profile.id)
        }
        SafeMenuItem {
            text: actions.profile.enabled === true ? Texts.get("pluginsDisable", "Disable plugin")
                                                   : Texts.get("pluginsEnable", "Enable plugin")
            enabled: !actions.working
            onTriggered: actions.presentation.setProfileEnabled(actions.profile.id, actions.profile.enabled !== true)
        }
        MenuDivider {}
        SafeMenuItem {
            objectName: "pluginRemoveAction"
            text: Texts.get("pluginsRemove", "Remove")
            enabled: !actions.compact || !actions.working
            onTriggered: actions.presentation.requestRemoval(actions.profile.id)
        }
    }
}
