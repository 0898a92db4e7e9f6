import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The key backup's row under the model connections: "Local authentication", why it
// stands where it stands, a spinner while it connects, its status and Retry, which
// synchronises the keys again.
Rectangle {
    id: row

    readonly property var model: App.model
    readonly property var auth: model ? model.balances.localAuthentication : null

    objectName: "localAuthenticationRow"
    implicitHeight: settingsRow.implicitHeight
    radius: 10
    color: AppPalette.surface

    SettingsRow {
        id: settingsRow
        x: 14
        width: row.width - 28
        title: Texts.get("localAuthTitle", "Local authentication")
        detail: row.auth ? row.auth.detailText : ""
        // At the window's least width the status and Retry go under the sentence, which
        // would otherwise wrap into a narrow column.
        minimumTextWidth: 260

        RowLayout {
            spacing: 8
            ProgressSpinner {
                visible: row.auth !== null && row.auth.connecting
                running: visible
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                Accessible.ignored: true
            }
            SafeLabel {
                objectName: "localAuthStatus"
                text: row.auth ? row.auth.statusText : ""
                font: SettingsStyle.detail
                color: AppPalette.muted
            }
            QuietButton {
                objectName: "localAuthRetry"
                text: Texts.get("localAuthRetry", "Retry")
                foreground: AppPalette.muted
                enabled: row.auth !== null && !row.auth.connecting
                onClicked: row.model.models.keyBackup.synchronize()
            }
        }
    }
}
