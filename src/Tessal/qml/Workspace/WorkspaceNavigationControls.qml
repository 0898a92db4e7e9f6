import QtQuick
import Tessal

// The toolbar button that shows and hides the project sidebar. It only asks: the owner
// of the sidebar flag answers `toggleRequested`. Never disabled.
IconButton {
    id: control
    objectName: "sidebarToggle"

    property bool showSidebar: true
    signal toggleRequested(bool show)

    symbol: "sidebar.left"
    mirrorSymbol: true
    symbolSize: 14
    foreground: AppPalette.text
    // As large a target as the toolbar's other buttons.
    minimumTarget: 28
    toolTipText: showSidebar ? Texts.get("workspaceHideSidebar", "Hide sidebar")
                             : Texts.get("workspaceShowSidebar", "Show sidebar")
    onClicked: toggleRequested(!showSidebar)
}
