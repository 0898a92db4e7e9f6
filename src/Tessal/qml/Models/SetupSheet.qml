import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Tessal

// The model manager as a sheet: a window of 660 by 690 kept above the window it is opened
// from (its transient parent) with the whole page, header and footer included. Escape and
// the close button close it; closing it in any way calls `dismissed`. Work it started
// goes on. Not window-modal: such a window stayed unpainted on the test desktop. It opens
// with its first control focused.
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

    // Opened, from the main window or the automation centre alike, the sheet gives the
    // keyboard to its first control, so that a reader hears where it is and Tab goes on
    // from there; a control the user has focused in it keeps the keyboard.
    function focusFirstControl() {
        if (active && content.item && (!activeFocusItem || activeFocusItem === contentItem))
            content.item.focusFirstControl()
    }
    onActiveChanged: Qt.callLater(sheet.focusFirstControl)

    Shortcut {
        sequence: StandardKey.Cancel
        // A question on the page takes Escape for itself.
        enabled: !(content.item && content.item.asking)
        onActivated: sheet.close()
    }

    Loader {
        id: content
        anchors.fill: parent
        active: sheet.visible
        sourceComponent: ModelManagerPage {
            onCloseRequested: sheet.close()
        }
        onLoaded: Qt.callLater(sheet.focusFirstControl)
    }
}
