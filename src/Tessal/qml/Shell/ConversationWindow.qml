import QtQuick
import Tessal

// A separate window for one conversation, keyed by its identifier; without one the
// window is empty.
TessalWindow {
    id: window
    objectName: "conversationWindow"

    property string conversationID: ""

    width: 1000
    height: 760
    minimumWidth: 700
    minimumHeight: 500

    menuBar: AppMenuBar {
        commands: window.commands
    }

    // The chat's title as stored, "Tessal" once the chat is gone.
    title: content.item ? content.item.windowTitle : Texts.productName

    // Ctrl+W closes this window, as it closes a document window on the desktop.
    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: window.close()
    }

    Loader {
        id: content
        anchors.fill: parent
        active: window.conversationID.length > 0
        sourceComponent: ConversationWindowView {
            conversationID: window.conversationID
            shown: window.visible && window.visibility !== Window.Minimized
        }
    }
}
