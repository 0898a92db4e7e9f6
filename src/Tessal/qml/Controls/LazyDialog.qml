import QtQml

// A file or folder dialog made on its first use, so that the dialogs' module (a plugin and
// three libraries) is not loaded with the window that may show one. `dialogFile` is the
// dialog's file (use Qt.resolvedUrl); `dialog()` makes it the first time, with
// `properties` (an object, or a function returning one, called as the dialog is made), as a
// child of this object (so that it finds its window), and returns it, or null when it
// cannot load. For a view with a place on screen, use LazyViewLoader.
QtObject {
    id: lazy

    property url dialogFile
    property var properties: ({})
    property QtObject made: null

    function dialog() {
        if (made === null) {
            const component = Qt.createComponent(dialogFile)
            made = component.status === Component.Ready ? component.createObject(
                       lazy, typeof properties === "function" ? properties() : properties) : null
            if (made === null)
                console.warn(component.errorString())
        }
        return made
    }
}
