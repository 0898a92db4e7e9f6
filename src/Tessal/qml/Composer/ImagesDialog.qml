import QtQuick
import QtQuick.Dialogs
import Tessal

// The composer's image chooser: its answer counts only while the draft keeps the token it
// was asked with.
FileDialog {
    property string token: ""

    fileMode: FileDialog.OpenFiles
    currentFolder: ImageActions.proposedFolder()
    title: Texts.get("screenshotImportImages", "Attach images…")
    nameFilters: [Texts.get("screenshotImagesFilter", "Images") + " (*.png *.jpg *.jpeg *.tif *.tiff *.heic *.heif *.gif *.webp *.bmp)"]
    onAccepted: App.model.attachments.answerScreenshotImagesChooser(token, selectedFiles.map(String))
}
