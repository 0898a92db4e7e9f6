import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The model manager as a sheet of the main window: a window of 660 by 690 kept above it
// (its transient parent), with the manager's header and the local engine's card. Escape
// and the close button close it; closing it in any way calls `dismissed`. Work it started
// goes on. Not window-modal: such a window stayed unpainted on the test desktop.
ApplicationWindow {
    id: sheet

    signal dismissed
    // As the other sheets tell it.
    readonly property int sheetWidth: 660
    readonly property int sheetHeight: 690
    readonly property bool opened: visible

    objectName: "setupSheetWindow"
    title: Texts.get("settingsModels", "Models")
    width: sheetWidth
    height: sheetHeight
    minimumWidth: 480
    minimumHeight: 400
    color: AppPalette.canvas
    font.pixelSize: 13
    palette.window: AppPalette.canvas
    palette.windowText: AppPalette.text
    palette.button: AppPalette.field
    palette.buttonText: AppPalette.text
    palette.text: AppPalette.text

    onClosing: sheet.dismissed()

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: sheet.close()
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 56
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Loader {
            id: content
            x: 28
            y: 28
            width: parent.width - 56
            active: sheet.visible
            sourceComponent: ModelManagerPage {
                onCloseRequested: sheet.close()
            }
        }
    }
}
