import QtQuick
import QtQuick.Dialogs

// A dialog that asks where to save a file; `save` is called with the chosen file's
// address. Made through LazyDialog.
FileDialog {
    property var save: null

    fileMode: FileDialog.SaveFile
    onAccepted: {
        if (save)
            save(selectedFile)
    }
}
