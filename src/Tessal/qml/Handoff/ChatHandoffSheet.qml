import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The hand-off sheet, 540 wide and modal over the main window: the destination project,
// its source folder and a new or existing Work chat, the request, "Start after opening",
// and "Hand off and start" or "Open with draft". While the hand-off runs nothing but the
// toggle can be changed and the sheet cannot be closed. Names, paths, titles and the
// request are plain text.
ApplicationWindow {
    id: sheet

    required property var sheetState
    signal dismissed

    objectName: "chatHandoffSheet"
    title: Texts.get("handoffTitle", "Hand off to a project")
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    width: 540
    minimumWidth: 540
    maximumWidth: 540
    // The sheet fits its content as a picker shows or hides: the limits move in the order
    // that never holds the old height, so the window manager takes the new one.
    readonly property int fittedHeight: Math.ceil(column.implicitHeight + 48)
    function fit() {
        if (fittedHeight < height) {
            minimumHeight = fittedHeight
            height = fittedHeight
            maximumHeight = fittedHeight
        } else {
            maximumHeight = fittedHeight
            height = fittedHeight
            minimumHeight = fittedHeight
        }
    }
    onFittedHeightChanged: fit()
    Component.onCompleted: fit()
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text
    palette.highlight: AppPalette.controlAccent

    onClosing: function (close) {
        if (sheet.sheetState.isSaving)
            close.accepted = false
        else
            sheet.dismissed()
    }
    function cancel() {
        if (!sheet.sheetState.isSaving)
            sheet.close()
    }

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: sheet.cancel()
    }

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 18

        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("handoffTitle", "Hand off to a project")
            font.pixelSize: 20
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("handoffExplanation",
                            "Carry the recent conversation and saved summary into another project. The original chat stays saved.")
            color: AppPalette.muted
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: sheet.sheetState.hasProjects
            spacing: 18
            enabled: !sheet.sheetState.isSaving

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                SafeLabel { text: Texts.get("handoffProject", "Project"); font.weight: Font.Medium }
                SafeComboBox {
                    objectName: "handoffProjectPicker"
                    Layout.fillWidth: true
                    model: sheet.sheetState.projectRows
                    textRole: "title"
                    currentIndex: sheet.sheetState.projectIndex
                    onActivated: function (index) { sheet.sheetState.chooseProject(index) }
                    Accessible.name: Texts.get("handoffProject", "Project") + ": " + displayText
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                visible: sheet.sheetState.showsFolderPicker
                SafeLabel { text: Texts.get("handoffSourceFolder", "Source folder"); font.weight: Font.Medium }
                SafeComboBox {
                    objectName: "handoffFolderPicker"
                    Layout.fillWidth: true
                    model: sheet.sheetState.folderRows
                    textRole: "title"
                    currentIndex: sheet.sheetState.folderIndex
                    onActivated: function (index) { sheet.sheetState.chooseFolder(index) }
                    Accessible.name: Texts.get("handoffSourceFolder", "Source folder") + ": " + displayText
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                SafeLabel { text: Texts.get("handoffConversation", "Conversation"); font.weight: Font.Medium }
                SafeComboBox {
                    objectName: "handoffChatPicker"
                    Layout.fillWidth: true
                    model: sheet.sheetState.chatRows
                    textRole: "title"
                    currentIndex: sheet.sheetState.chatIndex
                    onActivated: function (index) { sheet.sheetState.chooseChat(index) }
                    Accessible.name: Texts.get("handoffConversation", "Conversation") + ": " + displayText
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            visible: sheet.sheetState.hasProjects
            spacing: 8
            SafeLabel { text: Texts.get("handoffRequest", "Request"); font.weight: Font.Medium }
            ScrollView {
                id: requestScroll
                Layout.fillWidth: true
                Layout.preferredHeight: 140
                contentWidth: availableWidth
                enabled: !sheet.sheetState.isSaving
                background: Rectangle {
                    radius: 8
                    color: AppPalette.field
                    border.width: 1
                    border.color: requestEditor.activeFocus ? AppPalette.controlAccent : AppPalette.border
                }
                PlainTextArea {
                    id: requestEditor
                    objectName: "handoffRequestEditor"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    padding: 10
                    color: AppPalette.text
                    background: Item {}
                    text: sheet.sheetState.request
                    onTextChanged: if (text !== sheet.sheetState.request) sheet.sheetState.request = text
                    Accessible.name: Texts.get("handoffRequest", "Request")
                }
            }
            SafeLabel {
                objectName: "handoffRequestError"
                Layout.fillWidth: true
                visible: sheet.sheetState.requestError !== ""
                text: sheet.sheetState.requestError
                color: AppPalette.warning
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }
        Switch {
            id: startToggle
            objectName: "handoffStartNow"
            visible: sheet.sheetState.hasProjects
            text: Texts.get("handoffStartNow", "Start after opening")
            font.pixelSize: 13
            checked: sheet.sheetState.startsImmediately
            onToggled: sheet.sheetState.startsImmediately = checked
            indicator: SwitchTrack {
                button: startToggle
            }
            contentItem: SafeLabel {
                leftPadding: startToggle.indicator.width + startToggle.spacing
                text: startToggle.text
                verticalAlignment: Text.AlignVCenter
            }
            Accessible.name: text
            Accessible.onPressAction: if (enabled) toggle(), toggled()
        }
        SafeLabel {
            Layout.fillWidth: true
            visible: sheet.sheetState.hasProjects
            text: Texts.get("handoffContextLimit",
                            "Recent messages and a saved summary are included within the context limit. Earlier images must be attached again.")
            color: AppPalette.muted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        SafeLabel {
            Layout.fillWidth: true
            visible: !sheet.sheetState.hasProjects
            text: Texts.get("handoffNoProjects", "Add an available project before handing off this chat.")
            color: AppPalette.warning
            wrapMode: Text.Wrap
        }
        SafeLabel {
            objectName: "handoffError"
            Layout.fillWidth: true
            visible: sheet.sheetState.error !== ""
            text: sheet.sheetState.error
            color: AppPalette.warning
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        SafeLabel {
            Layout.fillWidth: true
            visible: sheet.sheetState.showsBusyWarning
            text: Texts.get("handoffBusy",
                            "Finish active work and keep or clear drafts and queued messages before handing off.")
            color: AppPalette.warning
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Loader {
                active: sheet.sheetState.isSaving
                visible: active
                sourceComponent: ProgressSpinner {
                    implicitWidth: 18
                    implicitHeight: 18
                }
            }
            SafeLabel {
                visible: sheet.sheetState.isSaving
                text: Texts.get("handoffOpening", "Opening project…")
                font.pixelSize: 12
            }
            Item { Layout.fillWidth: true }
            QuietButton {
                objectName: "handoffCancel"
                text: Texts.get("headerCancel", "Cancel")
                enabled: !sheet.sheetState.isSaving
                onClicked: sheet.cancel()
            }
            AccentButton {
                objectName: "handoffSubmit"
                text: sheet.sheetState.startsImmediately ? Texts.get("handoffStart", "Hand off and start")
                                                    : Texts.get("handoffPrepare", "Open with draft")
                enabled: sheet.sheetState.canSubmit
                onClicked: sheet.sheetState.submit()
            }
        }
    }
    // Return hands off unless the request editor takes it as a line break.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.sheetState.canSubmit && !requestEditor.activeFocus
        onActivated: sheet.sheetState.submit()
    }
}
