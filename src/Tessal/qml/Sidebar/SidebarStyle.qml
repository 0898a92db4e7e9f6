pragma Singleton
import QtQuick
import Tessal

// The fonts (in pixels) and fills of the window's left column: the sidebar, its rows and
// sheets. Selected rows take `selection`, hovered rows `hover`; selection wins.
QtObject {
    readonly property color background: AppPalette.surface
    readonly property color railBackground: AppPalette.raised
    readonly property color selection: AppPalette.raised
    readonly property color hover: AppPalette.selection
    readonly property int rowRadius: 8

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
