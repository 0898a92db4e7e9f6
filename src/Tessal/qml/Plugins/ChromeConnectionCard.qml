import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The Chrome extension card: paste the extension's ID, "Enable Chrome connection"
// registers the host beside the application for it, and the number of live extension
// sessions with "Refresh connection". It refreshes when it appears; a refresh that ends
// after the card went away applies nothing. Disabled while a scheduled task runs.
SettingsCard {
    id: card

    objectName: "chromeConnectionCard"

    ChromeConnectionState {
        id: chrome
        appModel: App.model
    }

    Component.onCompleted: chrome.refresh()
    Component.onDestruction: chrome.close()

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        spacing: 10

        SafeLabel {
            text: Texts.get("chromeTitle", "Chrome extension")
            font: SettingsStyle.body
            Accessible.role: Accessible.Heading
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("chromeSetup", "Load the Tessal extension in Chrome’s developer mode, then paste its extension ID here to enable the local connection.")
            font: SettingsStyle.detail
            color: AppPalette.muted
            wrapMode: Text.Wrap
        }
        TextField {
            objectName: "chromeExtensionID"
            Layout.fillWidth: true
            text: chrome.extensionID
            placeholderText: Texts.get("chromeExtensionID", "Chrome extension ID")
            placeholderTextColor: AppPalette.muted
            color: AppPalette.text
            font.pixelSize: 12
            background: Rectangle {
                implicitHeight: 28
                radius: 6
                color: AppPalette.field
                border.color: parent.activeFocus ? AppPalette.controlAccent : AppPalette.border
            }
            Accessible.name: Texts.get("chromeExtensionID", "Chrome extension ID")
            onTextEdited: chrome.extensionID = text
        }
        // The buttons and the count wrap onto further lines in a narrow card.
        Flow {
            objectName: "chromeActions"
            Layout.fillWidth: true
            spacing: 8
            SafeButton {
                id: installButton
                objectName: "chromeInstall"
                text: Texts.get("chromeInstall", "Enable Chrome connection")
                onClicked: chrome.install()
            }
            SafeLabel {
                objectName: "chromeSessions"
                height: installButton.height
                verticalAlignment: Text.AlignVCenter
                text: Texts.get("chromeSessions", "Connected sessions: %d").replace("%d", chrome.sessionCount)
                font: SettingsStyle.detail
                color: AppPalette.muted
            }
            SafeButton {
                objectName: "chromeRefresh"
                text: Texts.get("chromeRefresh", "Refresh connection")
                enabled: !chrome.isLoading
                onClicked: chrome.refresh()
            }
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("chromeWorkHint", "In a Work chat, ask: “Use the Chrome extension to read my connected tab.” Only connected tabs are shared with your selected model. Approve page changes in the Chrome popup. Plan mode can only read.")
            font: SettingsStyle.detail
            color: AppPalette.muted
            wrapMode: Text.Wrap
        }
        SafeSelectableText {
            objectName: "chromeMessage"
            Layout.fillWidth: true
            visible: chrome.message.length > 0
            text: chrome.message
            font: SettingsStyle.detail
            color: chrome.messageIsError ? AppPalette.warning : AppPalette.muted
        }
    }
}
