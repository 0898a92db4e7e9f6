import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The line between groups of a menu.
MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle {
        implicitWidth: 200
        implicitHeight: 1
        color: AppPalette.border
    }
}
