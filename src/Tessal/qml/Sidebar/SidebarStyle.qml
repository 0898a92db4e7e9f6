pragma Singleton
import QtQuick

// The font sizes (in pixels) of the window's left column: the sidebar, its rows and
// sheets. The row fills are SidebarRowBackground's; the colours are AppPalette's.
QtObject {
    readonly property int rowRadius: 8
    // The list's side margins and the space between its rows; each row's ground spans both.
    readonly property int listMargin: 8
    readonly property int rowSpacing: 2

    readonly property int rowFont: 13
    readonly property int brandFont: 16
    readonly property int headerActionFont: 13
    readonly property int headerDisclosureFont: 9
    readonly property int sectionFont: 12
    readonly property int detailFont: 12
    readonly property int captionFont: 10
    readonly property int iconFont: 13
    readonly property int disclosureFont: 9
    readonly property int pinFont: 9
}
