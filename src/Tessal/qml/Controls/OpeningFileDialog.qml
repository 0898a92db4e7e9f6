pragma Singleton
import QtQml

// Opens file dialogs so that the chooser Qt shows for one keeps following the dialog's own
// title and accept label (a live language switch included): Qt gives its chooser those
// texts only as they read at the opening. The chooser takes the dialog that opens as it
// shows, which happens within the dialog's `open()`.
QtObject {
    property QtObject opening: null

    // Opens `dialog` as the owner of the chooser that shows now.
    function open(dialog) {
        opening = dialog
        dialog.open()
        opening = null
    }
    // The dialog that opens now, once: a chooser opened otherwise finds none.
    function take() {
        const dialog = opening
        opening = null
        return dialog
    }
}
