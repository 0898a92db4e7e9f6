import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tessal

// Asks before a saved connection and its key are deleted for good: "Remove <name>?",
// with Remove in the danger colour and Cancel, which has the focus; Escape cancels.
// `open(id, name)` shows it; `confirmed(id)` follows Remove.
Dialog {
    id: dialog

    property string connectionID
    property string connectionName
    readonly property string question: Texts.get("appSettingsRemoveConnectionQuestion", "Remove %@?")
                                       .replace("%@", () => connectionName)

    signal confirmed(string connectionID)

    function ask(id, name) {
        connectionID = id
        connectionName = name
        open()
    }

    objectName: "removeConnectionDialog"
    // The dialog's accessible name, isolated as the header draws it.
    title: IsolatedText.shown(question)
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(440, parent ? parent.width - 48 : 440)
    padding: 20
    background: Rectangle {
        radius: 12
        color: AppPalette.surface
        border.color: AppPalette.border
    }

    header: SafeLabel {
        objectName: "removeConnectionQuestion"
        text: dialog.question
        padding: 20
        bottomPadding: 0
        font.pixelSize: 15
        font.bold: true
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }

    contentItem: SafeLabel {
        Accessible.role: Accessible.AlertMessage
        text: Texts.get("appSettingsRemoveConnectionDetail", "The connection and its API key are deleted from this computer and the keyring. This cannot be undone.")
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: AppPalette.muted
    }

    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 20
        topPadding: 12
        SafeButton {
            id: cancelButton
            objectName: "removeConnectionCancel"
            text: Texts.get("appSettingsCancel", "Cancel")
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: removeButton
            KeyNavigation.backtab: removeButton
            onClicked: dialog.close()
        }
        SafeButton {
            id: removeButton
            objectName: "removeConnectionConfirm"
            text: Texts.get("appSettingsRemove", "Remove")
            foreground: AppPalette.danger
            focusPolicy: Qt.StrongFocus
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: cancelButton
            onClicked: {
                dialog.close()
                dialog.confirmed(dialog.connectionID)
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: dialog.visible
        onActivated: dialog.close()
    }

    onOpened: cancelButton.forceActiveFocus()
}
