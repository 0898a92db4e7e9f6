import QtQuick
import Tessal

// The one background of a sidebar row: the selection fill on the selected row, the hover
// fill while the pointer is over any other or its menu shows, else nothing; radius 8, no
// animation.
Rectangle {
    id: background

    property bool isSelected: false
    property bool menuOpen: false
    readonly property bool isHovered: hover.hovered
    // The fills: the selected row takes the rail's colour, a hovered row a light veil.
    readonly property color selectionFill: AppPalette.raised
    readonly property color hoverFill: AppPalette.selection

    radius: SidebarStyle.rowRadius
    color: isSelected ? selectionFill : (isHovered || menuOpen ? hoverFill : "transparent")

    HoverHandler {
        id: hover
    }
}
