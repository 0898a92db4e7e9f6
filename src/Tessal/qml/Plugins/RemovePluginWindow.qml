import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// "Remove this plugin?" as a small window, modal over the main window: "Remove plugin"
// removes the connection awaiting removal (only while connections may change), "Cancel",
// Escape and the close button keep it. Either way the question goes away.
ApplicationWindow {
    id: window

    required property PluginsPresentation presentation

    objectName: "removePluginWindow"
    title: Texts.get("pluginsRemoveTitle", "Remove this plugin?")
    modality: Qt.WindowModal
    width: 440
    height: 190
    minimumWidth: 440
    minimumHeight: 190
    maximumWidth: 440
    maximumHeight: 190
    color: AppPalette.surface
    palette.window: AppPalette.surface
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    visible: true

    onClosing: window.presentation.cancelRemoval()

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.presentation.cancelRemoval()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("pluginsRemoveTitle", "Remove this plugin?")
            font.pixelSize: 15
            font.bold: true
            Accessible.role: Accessible.Heading
        }
        SafeLabel {
            objectName: "removePluginName"
            Layout.fillWidth: true
            text: window.presentation.removingProfile.name || ""
            elide: Text.ElideRight
        }
        SafeLabel {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: Texts.get("pluginsRemoveBody", "This removes its connection and saved credentials. Chats and the service itself stay available.")
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: AppPalette.muted
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            SafeButton {
                id: cancelButton
                objectName: "removePluginCancel"
                text: Texts.get("pluginsCancel", "Cancel")
                focusPolicy: Qt.StrongFocus
                onClicked: window.presentation.cancelRemoval()
            }
            SafeButton {
                objectName: "removePluginConfirm"
                text: Texts.get("pluginsRemoveAction", "Remove plugin")
                foreground: AppPalette.danger
                focusPolicy: Qt.StrongFocus
                onClicked: window.presentation.confirmRemoval()
            }
        }
    }

    Component.onCompleted: cancelButton.forceActiveFocus()
}
