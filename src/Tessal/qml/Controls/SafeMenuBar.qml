import QtQuick
import QtQuick.Controls.Basic
import Tessal

// The in-window menu bar, its titles drawn by SafeMenuBarItem.
MenuBar {
    delegate: SafeMenuBarItem {}
    spacing: 2
    leftPadding: 4

    background: Rectangle {
        implicitHeight: 30
        color: AppPalette.sidebar
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: AppPalette.border
        }
    }

    Accessible.role: Accessible.MenuBar
}
