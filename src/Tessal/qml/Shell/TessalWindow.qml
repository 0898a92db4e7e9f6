import QtQuick
import QtQuick.Controls.Basic
import Tessal

// What every window of the application shares: the dark palette for the controls, the
// canvas background, the product name as title and the command shortcuts.
ApplicationWindow {
    id: window

    readonly property AppCommands commands: AppCommands {}
    // The workspace tabs of this window (the main window's), or null.
    property QtObject tabsPresentation: null

    title: Texts.productName
    visible: false
    color: AppPalette.canvas
    font.pixelSize: 13

    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.base: AppPalette.field
    palette.alternateBase: AppPalette.surface
    palette.text: AppPalette.text
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.brightText: AppPalette.text
    palette.highlight: AppPalette.controlAccent
    palette.highlightedText: AppPalette.text
    palette.toolTipBase: AppPalette.raised
    palette.toolTipText: AppPalette.text
    palette.light: AppPalette.raised
    palette.midlight: AppPalette.raised
    palette.mid: AppPalette.field
    palette.dark: AppPalette.sidebar
    palette.shadow: "black"
    palette.placeholderText: AppPalette.muted
    palette.link: AppPalette.controlAccent

    AppShortcuts {
        commands: window.commands
        tabsPresentation: window.tabsPresentation
    }
}
