import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The centre of the workspace: the welcome screen while no conversation is selected or
// the selected one has no messages, otherwise the transcript above the composer (neither
// is built yet).
Item {
    id: content

    readonly property var model: App.model
    readonly property bool isChat: model !== null && model.composer.mode === "Chat"
    // Whether the selected conversation has messages; without a conversation list every
    // conversation shows the welcome screen.
    readonly property bool selectedConversationHasMessages: model !== null && model.selectedMessages.count > 0
    readonly property bool showsWelcome: !model || model.selectedConversationID.length === 0
                                         || !selectedConversationHasMessages

    Flickable {
        id: welcome
        objectName: "welcomeScreen"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: content.showsWelcome ? Math.min(parent.height / 3, column.implicitHeight + 56) : 0
        visible: content.showsWelcome
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 56)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(640, welcome.width - 56)
            x: (welcome.width - width) / 2
            y: Math.max(28, (welcome.contentHeight - implicitHeight) / 2)
            spacing: 22

            SafeLabel {
                objectName: "welcomeHeading"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: content.isChat ? Texts.get("workspaceWelcomeChat", "What’s on your mind?")
                                     : Texts.get("workspaceWelcomeWork", "What should we work on?")
                font.pixelSize: 28
                Accessible.role: Accessible.Heading
            }
            // The composer goes here.
        }
    }

    // The transcript with the composer under it (at most 640 pixels wide, 28 pixels of
    // padding, centred); plain stand-ins until the real views arrive.
    SendingStandIn {
        anchors.top: welcome.bottom
        anchors.bottom: parent.bottom
        width: Math.min(640, parent.width - 56)
        x: (parent.width - width) / 2
        anchors.bottomMargin: 28
    }
}
