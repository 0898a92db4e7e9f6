import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// Settings → General: the interface language and the follow-up queue, then the
// workspace panels. Every control writes straight into the state it shows.
RevealingFlickable {
    id: page

    // The page follows the keyboard: a control that takes the focus below the fold comes into view.
    scrolledContent: column

    readonly property var model: App.model
    readonly property var localization: App.localization

    contentHeight: column.implicitHeight + 44
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    ColumnLayout {
        id: column
        x: 44
        width: Math.min(800, page.width - 88)
        spacing: 12

        SafeLabel {
            text: Texts.get("settingsGeneral", "General")
            font: SettingsStyle.sectionTitle
            color: AppPalette.text
            Accessible.role: Accessible.Heading
        }
        SettingsCard {
            Layout.fillWidth: true
            SettingsRow {
                title: Texts.get("languageTitle", "Language")
                detail: Texts.get("settingsLanguageDescription", "Language for the app interface")
                SafeComboBox {
                    objectName: "settingsLanguagePicker"
                    id: languagePicker
                    // As wide as its longest entry in the current language ("Sistem Varsayılanı").
                    FontMetrics {
                        id: entryMetrics
                        font: languagePicker.font
                    }
                    width: {
                        let widest = 0
                        for (let i = 0; i < model.length; ++i)
                            widest = Math.max(widest, entryMetrics.advanceWidth(model[i]))
                        return Math.max(140, Math.ceil(widest) + leftPadding + rightPadding + 2)
                    }
                    // Only the first entry is translated; each language is named in itself.
                    model: [Texts.get("languageSystem", "System Default"), "English", "Türkçe", "Українська"]
                    currentIndex: page.localization ? page.localization.language : 0
                    Accessible.name: Texts.get("languageTitle", "Language")
                    onActivated: index => {
                        if (page.localization)
                            page.localization.language = index
                    }
                }
            }
            SettingsSeparator {}
            SettingsRow {
                title: Texts.get("queueMessages", "Queue follow-up messages")
                detail: Texts.get("settingsQueueDescription", "Keep follow-up messages in a queue while Tessal is working")
                SettingsSwitch {
                    objectName: "settingsQueueSwitch"
                    text: Texts.get("queueMessages", "Queue follow-up messages")
                    checked: page.model !== null && page.model.composer.queueMessages
                    onToggled: if (page.model) page.model.composer.queueMessages = checked
                }
            }
        }
        SafeLabel {
            Layout.topMargin: 20
            text: Texts.get("settingsWorkspace", "Workspace")
            font: SettingsStyle.sectionTitle
            color: AppPalette.text
            Accessible.role: Accessible.Heading
        }
        SettingsCard {
            Layout.fillWidth: true
            SettingsRow {
                title: Texts.get("settingsInspector", "Show file inspector")
                detail: Texts.get("settingsInspectorDescription", "Show files, changes, and activity beside your conversation")
                SettingsSwitch {
                    objectName: "settingsInspectorSwitch"
                    text: Texts.get("settingsInspector", "Show file inspector")
                    checked: page.model !== null && page.model.navigation.showWorkspace
                    onToggled: if (page.model) page.model.navigation.showWorkspace = checked
                }
            }
            SettingsSeparator {}
            SettingsRow {
                title: Texts.get("settingsTerminal", "Show terminal output")
                detail: Texts.get("settingsTerminalDescription", "Show local command results in the bottom panel")
                SettingsSwitch {
                    objectName: "settingsTerminalSwitch"
                    text: Texts.get("settingsTerminal", "Show terminal output")
                    checked: page.model !== null && page.model.workspace.inspector.showTerminal
                    onToggled: if (page.model) page.model.workspace.inspector.showTerminal = checked
                }
            }
        }
    }
}
