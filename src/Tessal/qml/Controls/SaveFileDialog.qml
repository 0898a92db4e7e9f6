import QtQuick
import QtQuick.Dialogs
import Tessal

// A dialog that asks where to save a file; `save` is called with the chosen file's
// address. Made through LazyDialog.
FileDialog {
    property var save: null

    fileMode: FileDialog.SaveFile
    // The dialog's own button would read "Open".
    acceptLabel: Texts.get("headerSave", "Save")
    onAccepted: {
        if (save)
            save(selectedFile)
    }
}
