import QtQuick
import Tessal

// The activity panel of the tracked reply, shown in the inspector's place while an
// activity is tracked. Its timeline and helper lists join here.
Rectangle {
    objectName: "activityPanel"
    color: Qt.rgba(AppPalette.sidebar.r, AppPalette.sidebar.g, AppPalette.sidebar.b, 0.65)
}
