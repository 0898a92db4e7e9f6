import QtQuick
import Tessal

// The toolbar's "Tools" button: it opens the workspace tools over the main window.
IconButton {
    id: button

    property QtObject presentation: App.workspaceTabs

    symbol: "square.grid.2x2"
    symbolSize: 16
    toolTipText: Texts.get("toolsToolsTitle", "Tools")
    enabled: presentation !== null
    onClicked: sheetLoader.active = true

    Loader {
        id: sheetLoader
        objectName: "toolsSheetLoader"
        active: false
        sourceComponent: WorkspaceToolsSheet {
            presentation: button.presentation
            transientParent: button.Window.window
            onDismissed: sheetLoader.active = false
        }
    }
}
