import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// One attached image at large size in a window of its own (800 x 600, over its parent
// window), with "Copy image", "Save image…" and "Close" (Escape). A failed copy or save
// shows its sentence under the image.
Window {
    id: window

    property var image: ({id: "", name: "", mimeType: "image/png"})
    // A failed save as its text's key and fallback ({} when none).
    property var saveFailure: ({})
    // A failed copy's or save's sentence is made when shown, so that it follows a change of
    // language.
    property bool copyFailed: false
    readonly property string shownError: copyFailed ? Texts.get("screenshotCopyFailed", "Could not copy the image. Try again.")
                                                    : saveFailure.key ? Texts.get(saveFailure.key, saveFailure.fallback) : ""

    function open(entry) {
        image = entry
        saveFailure = {}
        copyFailed = false
        show()
        raise()
        requestActivate()
    }

    objectName: "screenshotPreview"
    title: IsolatedText.shown(image.name || "")
    width: 800
    height: 600
    modality: Qt.WindowModal
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: AppPalette.canvas

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: window.close()
    }

    ColumnLayout {
        anchors { fill: parent; margins: 20 }
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SafeLabel {
                Layout.fillWidth: true
                text: window.image.name || ""
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            SafeButton {
                objectName: "screenshotCopyImage"
                text: Texts.get("screenshotCopyImage", "Copy image")
                onClicked: {
                    window.saveFailure = {}
                    window.copyFailed = !ImageActions.copy(App.model, window.image.id,
                                                           window.image.mimeType || "image/png")
                }
            }
            SafeButton {
                objectName: "screenshotSaveImage"
                text: Texts.get("screenshotSaveImage", "Save image…")
                onClicked: {
                    window.saveFailure = {}
                    window.copyFailed = false
                    const dialog = saveDialog.dialog()
                    if (!dialog)
                        return
                    dialog.nameFilters = [ImageActions.nameFilter(window.image.mimeType || "image/png")]
                    dialog.ask(ImageActions.proposedFolder(),
                               ImageActions.proposedName(window.image.name || "", window.image.mimeType || "image/png"))
                }
            }
            SafeButton {
                objectName: "screenshotClose"
                text: Texts.get("screenshotClose", "Close")
                onClicked: window.close()
            }
        }
        Image {
            Layout.fillWidth: true
            Layout.fillHeight: true
            source: window.visible && window.image.id ? "image://attachment/" + window.image.id : ""
            sourceSize: Qt.size(1600, 1200)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
            Accessible.role: Accessible.Graphic
            Accessible.name: window.image.name || ""
        }
        SafeSelectableText {
            objectName: "screenshotPreviewError"
            visible: window.shownError.length > 0
            Layout.fillWidth: true
            text: window.shownError
            font.pixelSize: 11
            color: AppPalette.warning
        }
    }

    LazyDialog {
        id: saveDialog
        objectName: "screenshotSaveDialog"
        dialogFile: Qt.resolvedUrl("../Controls/SaveFileDialog.qml")
        properties: () => ({
            titleKey: "screenshotSaveImage",
            titleFallback: "Save image…",
            save: file => window.saveFailure = ImageActions.save(App.model, window.image.id, file)
        })
    }
}
