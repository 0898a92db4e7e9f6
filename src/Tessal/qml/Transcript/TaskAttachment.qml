import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Tessal

// A long task description sent as a text file: a chip with the file name that opens a
// sheet with the whole text, from which it can be saved as a plain UTF-8 file.
Item {
    id: attachment

    property string filename
    property string content
    // The last failed save as its text's key and fallback ({} when none); cleared by the
    // chip and by Save. Its sentence is made when shown, so that it follows the language.
    property var exportFailure: ({})
    readonly property string exportError: exportFailure.key ? Texts.get(exportFailure.key, exportFailure.fallback) : ""
    readonly property alias sheet: sheet

    implicitWidth: chip.implicitWidth
    implicitHeight: chip.implicitHeight

    AbstractButton {
        id: chip
        objectName: "taskAttachmentChip"
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        padding: 6
        contentItem: Row {
            spacing: 6
            IconGlyph {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "doc.on.doc"
                color: AppPalette.accent
                font.pixelSize: 12
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 440)
                text: attachment.filename
                textFormat: Text.PlainText
                IsolatedText.active: true
                elide: Text.ElideMiddle
                color: AppPalette.text
                font.pixelSize: 12
                Accessible.ignored: true
            }
        }
        background: Rectangle {
            radius: 10
            color: AppPalette.surface
            border.width: chip.visualFocus ? 2 : 0
            border.color: AppPalette.controlAccent
        }
        Accessible.role: Accessible.Button
        Accessible.name: attachment.filename
        Accessible.onPressAction: clicked()
        onClicked: {
            attachment.exportFailure = {}
            sheet.open()
        }
    }

    Dialog {
        id: sheet
        objectName: "taskAttachmentSheet"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 640
        height: 440
        modal: true
        padding: 28
        closePolicy: Popup.CloseOnEscape
        background: Rectangle {
            color: AppPalette.canvas
            border.color: AppPalette.border
            radius: 10
        }
        onOpened: closeButton.forceActiveFocus()
        PopupAccessibility.name: IsolatedText.shown(attachment.filename)

        contentItem: ColumnLayout {
            spacing: 12
            Accessible.role: Accessible.Dialog
            Accessible.name: attachment.filename

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SafeLabel {
                    Layout.fillWidth: true
                    text: attachment.filename
                    elide: Text.ElideMiddle
                    font.pixelSize: 14
                }
                SafeButton {
                    objectName: "taskAttachmentSave"
                    text: Texts.get("headerSave", "Save")
                    onClicked: {
                        attachment.exportFailure = {}
                        const dialog = saveDialog.dialog()
                        if (!dialog)
                            return
                        dialog.ask(TaskFileSaver.proposedFolder(), attachment.filename)
                    }
                }
                SafeButton {
                    id: closeButton
                    objectName: "taskAttachmentClose"
                    text: Texts.get("screenshotClose", "Close")
                    onClicked: sheet.close()
                }
            }

            ScrollView {
                id: textScroll
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                ScrollBar.vertical.policy: textScroll.contentHeight > textScroll.availableHeight ? ScrollBar.AlwaysOn
                                                                                                 : ScrollBar.AsNeeded
                TextEdit {
                    width: textScroll.availableWidth
                    text: attachment.content
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    readOnly: true
                    selectByMouse: true
                    font.pixelSize: 14
                    color: AppPalette.text
                    selectionColor: AppPalette.controlAccent
                    selectedTextColor: AppPalette.text
                    Accessible.name: attachment.filename
                }
            }

            TextEdit {
                objectName: "taskAttachmentError"
                Layout.fillWidth: true
                visible: attachment.exportError.length > 0
                text: attachment.exportError
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                readOnly: true
                selectByMouse: true
                font.pixelSize: 11
                color: AppPalette.warning
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }

    LazyDialog {
        id: saveDialog
        dialogFile: Qt.resolvedUrl("../Controls/SaveFileDialog.qml")
        properties: () => ({
            nameFilters: [Texts.get("headerTextFilesFilter", "Text") + " (*.txt)"],
            save: file => attachment.saveTo(file)
        })
    }

    // Writes the text to `destination`; a failure shows under the text, a success leaves
    // the sheet open.
    function saveTo(destination) {
        attachment.exportFailure = TaskFileSaver.save(destination, attachment.content)
    }
}
