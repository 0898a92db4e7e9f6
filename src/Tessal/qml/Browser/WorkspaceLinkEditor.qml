import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// "Add website": a window modal over its transient parent, with a name and an address
// handed as typed to the library, which checks the address. It closes when the library
// takes the link and stays open with the refusal, shown as an error, when it does not
// (the refusal is the editor's alone, gone with it; a library that cannot be written shows
// its own line); Save stays off until the refused address is changed. Escape and Cancel
// close it without saving; every closing calls `dismissed`.
ApplicationWindow {
    id: window

    required property QtObject presentation

    signal dismissed

    objectName: "linkEditorWindow"
    title: Texts.get("toolsAddLink", "Add website")
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 420
    // Whole pixels: a window a fraction shorter than its content left a line undrawn.
    height: Math.max(200, Math.ceil(column.implicitHeight) + 48)
    minimumWidth: 420
    maximumWidth: 420
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.highlightedText: AppPalette.text
    palette.placeholderText: AppPalette.muted

    // The address as it was when the library refused it; none before a refusal.
    property var refusedAddress: null
    readonly property bool isRefused: shownError.length > 0 && addressField.text === refusedAddress
    readonly property bool canSave: addressField.text.trim().length > 0 && !isRefused
    readonly property var library: presentation ? presentation.library : null
    readonly property string libraryError: library ? library.errorMessage : ""
    readonly property string refusal: library ? library.linkRefusal : ""
    readonly property string shownError: refusal.length > 0 ? refusal : libraryError

    function save() {
        if (isRefused)
            return
        if (presentation.addLinkText(nameField.text, addressField.text))
            window.close()
        else
            refusedAddress = addressField.text
    }

    onClosing: {
        if (library)
            library.clearLinkRefusal()
        window.dismissed()
    }
    Component.onCompleted: {
        show()
        nameField.forceActiveFocus()
    }

    Shortcut {
        sequence: "Escape"
        onActivated: window.close()
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        SafeLabel {
            text: Texts.get("toolsAddLink", "Add website")
            font.pixelSize: 13
            font.weight: Font.Medium
        }
        TextField {
            id: nameField
            objectName: "linkNameField"
            Layout.fillWidth: true
            placeholderText: Texts.get("toolsLinkTitle", "Name")
            Accessible.name: Texts.get("toolsLinkTitle", "Name")
            onAccepted: addressField.forceActiveFocus()
        }
        TextField {
            id: addressField
            objectName: "linkAddressField"
            Layout.fillWidth: true
            placeholderText: Texts.get("toolsLinkAddress", "Website address")
            Accessible.name: Texts.get("toolsLinkAddress", "Website address")
            inputMethodHints: Qt.ImhUrlCharactersOnly
            // Return saves whatever the Save button's state.
            onAccepted: window.save()
        }
        SafeSelectableText {
            objectName: "linkEditorError"
            Layout.fillWidth: true
            visible: window.shownError.length > 0
            text: window.shownError
            color: window.isRefused ? AppPalette.danger : AppPalette.muted
            font.pixelSize: 11
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            SafeButton {
                objectName: "linkEditorCancel"
                text: Texts.get("toolsCancel", "Cancel")
                onClicked: window.close()
            }
            AccentButton {
                objectName: "linkEditorSave"
                text: Texts.get("toolsSave", "Save")
                enabled: window.canSave
                onClicked: window.save()
            }
        }
    }
}
