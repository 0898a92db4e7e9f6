import QtQuick
import Tessal

// The inspector's Files tab: the search field, the project's files and a read-only
// preview of one of them.
Item {
    objectName: "projectFilesView"
}
