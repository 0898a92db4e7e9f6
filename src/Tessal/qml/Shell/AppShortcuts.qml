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
    Shortcut {
        sequence: "Ctrl+,"
        onActivated: commands.settings()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: commands.quit()
    }
}
