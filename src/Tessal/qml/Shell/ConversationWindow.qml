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

    Loader {
        anchors.fill: parent
        active: window.conversationID.length > 0
        sourceComponent: ConversationWindowView {
            conversationID: window.conversationID
        }
    }
}
