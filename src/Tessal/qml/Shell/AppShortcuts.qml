import QtQuick
import Tessal

// The keyboard shortcuts of the commands, active in the window that holds them; Ctrl+T
// only in a window with workspace tabs.
Item {
    required property AppCommands commands
    // The window's TessalWorkspaceTabsPresentation, or null.
    property QtObject tabsPresentation: null

    Shortcut {
        sequence: "Ctrl+N"
        onActivated: commands.newTask()
    }
    Shortcut {
        sequence: "Ctrl+Shift+O"
        onActivated: commands.chooseWorkspace()
    }
    // The View menu. Not Ctrl+Alt+L or Ctrl+Shift+U: the screen lock and the input
    // method take them.
    Shortcut {
        sequence: "Ctrl+Alt+S"
        onActivated: commands.toggleSidebar()
    }
    Shortcut {
        sequence: "Ctrl+Alt+I"
        enabled: commands.canToggleInspector
        onActivated: commands.toggleInspector()
    }
    Shortcut {
        sequence: "Ctrl+`"
        enabled: !commands.isChat
        onActivated: commands.toggleTerminal()
    }
    Shortcut {
        sequence: "Ctrl+T"
        enabled: tabsPresentation !== null
        onActivated: tabsPresentation.newTab()
    }
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: commands.settings()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: commands.quit()
    }
}
