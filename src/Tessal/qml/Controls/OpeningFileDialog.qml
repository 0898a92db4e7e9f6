pragma Singleton
import QtQml

// The file dialog that is about to open: Qt shows a chooser of its own for it, with the
// dialog's title and accept label as they read at that moment. A dialog puts itself here
// just before it opens and its chooser takes it as it shows, so that the chooser's title
// and accept button keep following the dialog's own texts (a live language switch
// included).
QtObject {
    property QtObject dialog: null

    // The dialog that opens now, once: a chooser opened for another dialog finds none.
    function take() {
        const opening = dialog
        dialog = null
        return opening
    }
}
