import QtQuick
import QtQuick.Layouts
import Tessal

// The conversation tab: the workspace header (until the conversation's mode is fixed),
// the terminal split (outside chat mode, while the inspector's terminal is on), the
// inspector or activity split (while the inspector is visible) around the conversation.
// Header, terminal and inspector are not built yet; their conditions are noted where they go.
ColumnLayout {
    spacing: 0

    // The workspace header, hidden while AppModel.isConversationModeLocked.
    // The terminal split around the rest: presented when the composer mode is not chat and
    // AppModel.inspector.showTerminal is on.
    // The inspector split (260 to 640 pixels, ideal 330, content at least 560): the
    // activity panel while a tracking selection exists, else the project inspector.
    WorkspaceContent {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
