import QtQuick
import Tessal

// The toolbar's "Tools" button: it opens the workspace tools over the main window.
IconButton {
    id: button

    property QtObject presentation: App.workspaceTabs

    // The size of the toolbar's other icon buttons.
    implicitWidth: 30
    implicitHeight: 30
    symbol: "square.grid.2x2"
    symbolSize: 16
    toolTipText: Texts.get("toolsToolsTitle", "Tools")
    enabled: presentation !== null
    onClicked: sheetLoader.active = true

    // The sheet is loaded the first time it opens.
    LazyViewLoader {
        id: sheetLoader
        objectName: "toolsSheetLoader"
        active: false
        viewFile: Qt.resolvedUrl("WorkspaceToolsSheet.qml")
        properties: function () {
            return { presentation: button.presentation, transientParent: button.Window.window }
        }
        Connections {
            target: sheetLoader.item
            function onDismissed() { sheetLoader.active = false }
        }
    }
}
