import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// Settings → Plugins: automatic skill setup, the Office section, the connected tools
// with the count of saved connections and "Manage plugins", and the security note.
RevealingFlickable {
    id: page

    // The page follows the keyboard: a control that takes the focus below the fold comes into view.
    scrolledContent: column

    readonly property var model: App.model
    readonly property var connections: model ? model.integrations.mcpConnections : null

    AutomaticSkillSetupSetting {
        id: skillSetup
    }

    contentHeight: column.implicitHeight + 44
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ColumnLayout {
        id: column
        x: 44
        width: Math.min(800, page.width - 88)
        spacing: 32

        SettingsCard {
            Layout.fillWidth: true
            SettingsRow {
                title: Texts.get("skillsAutomaticSetupTitle", "Automatic skill setup")
                detail: Texts.get("skillsAutomaticSetupDescription", "Set up built-in PDF, Word, spreadsheet, and presentation skills when a Work task needs them. Additional software may still be required.")
                SettingsSwitch {
                    objectName: "settingsSkillSetupSwitch"
                    text: Texts.get("skillsAutomaticSetupTitle", "Automatic skill setup")
                    checked: skillSetup.isEnabled
                    onToggled: skillSetup.isEnabled = checked
                }
            }
        }
        SettingsCard {
            Layout.fillWidth: true
            OfficeSettingsSection {
                Layout.fillWidth: true
            }
        }
        SettingsCard {
            Layout.fillWidth: true
            SettingsRow {
                title: Texts.get("settingsConnectedTools", "Connected tools")
                detail: Texts.get("pluginsSubtitle", "Connect plugins to let Tessal work across your tools.")
                QuietButton {
                    objectName: "settingsManagePlugins"
                    text: Texts.get("settingsManagePlugins", "Manage plugins")
                    onClicked: {
                        if (App.windows)
                            App.windows.showMainWindow()
                        if (!page.model)
                            return
                        page.model.voice.end(true)
                        page.model.navigation.destination = Navigation.plugins
                    }
                }
            }
            SettingsSeparator {}
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                SafeLabel {
                    text: Texts.get("settingsSavedConnections", "Saved connections")
                    font: SettingsStyle.body
                    color: AppPalette.text
                }
                Item { Layout.fillWidth: true }
                SafeLabel {
                    objectName: "settingsSavedConnectionCount"
                    text: App.localization ? App.localization.integer(page.connections ? page.connections.profiles.length : 0,
                                                                      App.localization.languageRevision)
                                           : String(page.connections ? page.connections.profiles.length : 0)
                    font: SettingsStyle.body
                    color: AppPalette.muted
                }
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: Texts.get("pluginsSecurityNote", "Connected services receive the tool arguments you send. Credentials stay in the keyring.")
            font: SettingsStyle.detail
            color: AppPalette.muted
        }
    }
}
