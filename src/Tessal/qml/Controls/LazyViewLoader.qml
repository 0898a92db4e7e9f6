import QtQuick
import Tessal

// A loader for a view that is not on screen at start (a sheet, a window, a page behind
// the rail): its file, and every type that file names, is loaded only once the loader is
// active, not with the file that holds the loader. `viewFile` is the file's address (use
// Qt.resolvedUrl); `properties` (an object, or a function returning one, called as the
// view is made) are given to the view as it is made, required ones too. Bind further
// properties in onLoaded and listen to the view with a Connections on `item`. Once
// inactive, what the view held goes back (its types, its script garbage, the freed heap).
Loader {
    id: loader

    property url viewFile
    property var properties: ({})

    function refresh() {
        if (!made.complete)
            return
        if (active)
            setSource(viewFile, typeof properties === "function" ? properties() : properties)
        else if (source.toString().length > 0) {
            // The loader itself has already let its view go, its deletion queued.
            const closed = made.view
            made.view = null
            setSource("")
            App.releaseClosedView(closed)
        }
    }

    onLoaded: made.view = item
    onActiveChanged: refresh()
    onViewFileChanged: refresh()
    Component.onCompleted: {
        made.complete = true
        refresh()
    }

    QtObject {
        id: made
        property bool complete: false
        // The view shown, until its deletion.
        property QtObject view: null
    }
}
