import QtQuick
import Tessal

// The keyboard shortcuts of the commands, active in the window that holds them.
// Ctrl+T (the workspace tab commands) comes with the workspace tabs.
Item {
    required property AppCommands commands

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
        sequence: "Ctrl+,"
        onActivated: commands.settings()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: commands.quit()
    }
}
