import QtQuick
import Tessal

// The one background of a sidebar row: the selection fill on the selected row, the hover
// fill while the pointer is over any other, else nothing; radius 8, no animation.
Rectangle {
    id: background

    property bool isSelected: false
    readonly property bool isHovered: hover.hovered

    radius: SidebarStyle.rowRadius
    color: isSelected ? SidebarStyle.selection : (isHovered ? SidebarStyle.hover : "transparent")

    HoverHandler {
        id: hover
    }
}
