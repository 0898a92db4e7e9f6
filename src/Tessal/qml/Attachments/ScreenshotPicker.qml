import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The screenshot picker: a modal window (600 wide) over the main window that lists the
// windows of other applications and the displays, and captures the selected one into
// the composer. Its state is made for each presentation and deactivated when it goes.
Window {
    id: picker

    // The TessalScreenshotPickerState of this presentation.
    property var pickerState: null
    signal delivered(var png, string name)
    signal dismissed()

    objectName: "screenshotPicker"
    title: Texts.get("screenshotPickerTitle", "Capture a screenshot")
    width: 600
    height: column.implicitHeight + 48
    minimumWidth: 600
    maximumWidth: 600
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: AppPalette.canvas

    function dismiss() {
        if (pickerState)
            pickerState.deactivate()
        close()
    }
    onClosing: { if (pickerState) pickerState.deactivate(); dismissed() }
    Component.onCompleted: if (pickerState) pickerState.activate()

    Connections {
        target: picker.pickerState
        function onCaptured(png, name) {
            picker.delivered(png, name)
            picker.dismiss()
        }
    }

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: picker.dismiss()
    }

    ColumnLayout {
        id: column
        anchors { fill: parent; margins: 24 }
        spacing: 16

        SafeLabel {
            text: Texts.get("screenshotPickerTitle", "Capture a screenshot")
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        SafeLabel {
            Layout.fillWidth: true
            text: Texts.get("screenshotPickerHint", "Choose a window of another app, or capture an entire display.")
            wrapMode: Text.Wrap
            color: AppPalette.muted
            font.pixelSize: 13
        }
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 300

            Column {
                anchors.centerIn: parent
                visible: picker.pickerState && picker.pickerState.isLoading
                spacing: 8
                ProgressSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                }
                SafeLabel {
                    text: Texts.get("screenshotLoading", "Finding windows and displays…")
                    color: AppPalette.muted
                }
            }
            ListView {
                id: list
                objectName: "screenshotSources"
                anchors.fill: parent
                clip: true
                visible: picker.pickerState && !picker.pickerState.isLoading && picker.pickerState.sources.length > 0
                enabled: picker.pickerState && !picker.pickerState.isCapturing
                model: picker.pickerState ? picker.pickerState.sources : []
                keyNavigationEnabled: true
                focus: true
                Accessible.role: Accessible.List
                Accessible.name: Texts.get("screenshotPickerTitle", "Capture a screenshot")
                currentIndex: {
                    const sources = picker.pickerState ? picker.pickerState.sources : []
                    for (let i = 0; i < sources.length; ++i)
                        if (sources[i].id === picker.pickerState.selectedSourceID) return i
                    return -1
                }
                delegate: SafeItemDelegate {
                    required property var modelData
                    required property int index
                    objectName: "screenshotSource"
                    width: ListView.view.width
                    text: modelData.name
                    highlighted: picker.pickerState && picker.pickerState.selectedSourceID === modelData.id
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.name
                    Accessible.description: modelData.isDisplay ? Texts.get("screenshotDisplayKind", "Display")
                                                                : Texts.get("screenshotWindowKind", "Window")
                    onClicked: picker.pickerState.selectedSourceID = modelData.id
                    // As in a file chooser: the row is chosen and captured.
                    onDoubleClicked: {
                        picker.pickerState.selectedSourceID = modelData.id
                        if (picker.pickerState.canCapture)
                            picker.pickerState.captureSelection()
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        IconGlyph {
                            symbol: "desktopcomputer"
                            color: AppPalette.muted
                            font.pixelSize: 16
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            SafeLabel {
                                Layout.fillWidth: true
                                text: modelData.name
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: 13
                            }
                            SafeLabel {
                                text: modelData.isDisplay ? Texts.get("screenshotDisplayKind", "Display")
                                                          : Texts.get("screenshotWindowKind", "Window")
                                font.pixelSize: 11
                                color: AppPalette.muted
                            }
                        }
                    }
                }
            }
            SafeLabel {
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: picker.pickerState && !picker.pickerState.isLoading && picker.pickerState.sources.length === 0
                text: Texts.get("screenshotNoSources",
                                "No available windows or displays. Open the app you want to capture, then refresh.")
                wrapMode: Text.Wrap
                color: AppPalette.muted
            }
        }
        RowLayout {
            visible: picker.pickerState && picker.pickerState.errorMessage.length > 0
            Layout.fillWidth: true
            spacing: 6
            IconGlyph {
                symbol: "exclamationmark.circle"
                color: AppPalette.warning
            }
            SafeSelectableText {
                objectName: "screenshotPickerError"
                Layout.fillWidth: true
                text: picker.pickerState ? picker.pickerState.errorMessage : ""
                color: AppPalette.warning
            }
        }
        RowLayout {
            visible: picker.pickerState && picker.pickerState.needsPermission && picker.pickerState.canGrantPermission
            spacing: 12
            // On X11 nothing grants a permission: the display is opened again.
            SafeButton {
                objectName: "screenshotTryAgain"
                text: Texts.get("screenshotPermissionTitle", "Try again")
                onClicked: picker.pickerState.requestPermission()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            SafeButton {
                objectName: "screenshotRefresh"
                text: Texts.get("screenshotRefresh", "Refresh")
                enabled: picker.pickerState && !picker.pickerState.isCapturing
                onClicked: picker.pickerState.refresh()
            }
            Item { Layout.fillWidth: true }
            SafeButton {
                objectName: "screenshotCancel"
                text: Texts.get("screenshotCancel", "Cancel")
                onClicked: picker.dismiss()
            }
            SafeButton {
                objectName: "screenshotCapture"
                text: picker.pickerState && picker.pickerState.isCapturing ? Texts.get("screenshotCapturing", "Capturing…")
                                                               : Texts.get("screenshotCapture", "Capture")
                enabled: picker.pickerState && picker.pickerState.canCapture
                onClicked: picker.pickerState.captureSelection()
            }
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: picker.pickerState && picker.pickerState.canCapture
        onActivated: picker.pickerState.captureSelection()
    }
}
