import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The small modal sheet in which one name is typed: a new folder, a folder's new name or
// a chat's new title. `save(name)` carries the change out and answers null (the sheet
// closes) or the sentence to show (the sheet stays open). A second Return or click while
// a save runs, or after one succeeded, does nothing; Escape and Cancel close it.
ApplicationWindow {
    id: window

    property string heading
    property string initialValue
    // function(name) -> null, or the failure sentence.
    property var save: null
    property string error: ""
    // The same refusal as its owner keeps it, following the interface language; "" where
    // the owner keeps none.
    property string failure: ""
    property bool hasError: false
    property bool isSaving: false
    readonly property alias field: field

    signal dismissed

    function runSave() {
        if (isSaving || !save)
            return
        isSaving = true
        const result = save(field.text)
        if (result === null || result === undefined) {
            close()
            return
        }
        error = String(result)
        hasError = true
        isSaving = false
    }

    objectName: "sidebarNameEditor"
    title: heading
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 365
    minimumWidth: 365
    maximumWidth: 365
    height: column.implicitHeight + 50
    minimumHeight: height
    color: AppPalette.canvas
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.placeholderText: AppPalette.muted

    Component.onCompleted: {
        show()
        field.forceActiveFocus()
    }
    onClosing: dismissed()

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.close()
    }

    ColumnLayout {
        id: column
        x: 25
        y: 25
        width: window.width - 50
        spacing: 16

        SafeLabel {
            Layout.fillWidth: true
            text: window.heading
            elide: Text.ElideRight
            font.pixelSize: 15
            font.bold: true
            Accessible.role: Accessible.Heading
        }
        TextField {
            id: field
            objectName: "sidebarNameField"
            Layout.fillWidth: true
            text: window.initialValue
            color: AppPalette.text
            placeholderText: Texts.get("sidebarName", "Name")
            placeholderTextColor: AppPalette.muted
            selectByMouse: true
            background: Rectangle {
                implicitHeight: 30
                radius: 6
                color: AppPalette.field
                border.width: 1
                border.color: field.activeFocus ? AppPalette.controlAccent : AppPalette.border
            }
            Keys.onReturnPressed: window.runSave()
            Keys.onEnterPressed: window.runSave()
            Accessible.name: Texts.get("sidebarName", "Name")
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("sidebarSavedNote", "Saved in your sidebar organization.")
            wrapMode: Text.Wrap
            color: AppPalette.muted
            font.pixelSize: SidebarStyle.captionFont
        }
        SafeLabel {
            objectName: "sidebarNameError"
            Layout.fillWidth: true
            visible: window.hasError
            text: window.failure.length > 0 ? window.failure : window.error
            wrapMode: Text.Wrap
            color: AppPalette.warning
            font.pixelSize: SidebarStyle.detailFont
            Accessible.role: Accessible.AlertMessage
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            SafeButton {
                objectName: "sidebarNameCancel"
                text: Texts.get("sidebarCancel", "Cancel")
                onClicked: window.close()
            }
            SafeButton {
                objectName: "sidebarNameSave"
                text: Texts.get("sidebarSave", "Save")
                enabled: !window.isSaving && field.text.trim().length > 0
                onClicked: window.runSave()
            }
        }
    }
}
