import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The centre of the workspace: the welcome heading while no conversation is selected or
// the selected one has no messages, otherwise the transcript; the mode buttons above,
// the composer and the status line below, in a column at most 640 pixels wide.
Item {
    id: content

    readonly property var model: App.model
    readonly property bool isChat: model !== null && model.composer.mode === "Chat"
    readonly property bool selectedConversationHasMessages: model !== null && model.conversations.messages.count > 0
    readonly property bool showsWelcome: !model || model.conversations.selectedID.length === 0
                                         || !selectedConversationHasMessages
    readonly property real columnWidth: Math.max(0, Math.min(640, width - 56))
    // Set once the window has drawn its first frame.
    property bool transcriptPrepared: false

    Connections {
        target: content.transcriptPrepared ? null : content.Window.window
        function onFrameSwapped() {
            content.transcriptPrepared = true
        }
    }

    ModeButtons {
        id: modeButtons
        anchors.top: parent.top
        anchors.topMargin: 7
        anchors.horizontalCenter: parent.horizontalCenter
    }

    Item {
        id: upper
        anchors.top: modeButtons.visible ? modeButtons.bottom : parent.top
        anchors.bottom: composer.top
        anchors.bottomMargin: 12
        width: parent.width

        // Built only while it shows, so that screen readers do not list it beside the
        // transcript.
        Loader {
            anchors.fill: parent
            active: content.showsWelcome
            sourceComponent: Flickable {
                id: welcome
                objectName: "welcomeScreen"
                contentWidth: width
                contentHeight: Math.max(height, heading.implicitHeight + 56)
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                SafeLabel {
                    id: heading
                    objectName: "welcomeHeading"
                    width: content.columnWidth
                    x: (welcome.width - width) / 2
                    y: Math.max(28, (welcome.contentHeight - implicitHeight) / 2)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: content.isChat ? Texts.get("workspaceWelcomeChat", "What’s on your mind?")
                                         : Texts.get("workspaceWelcomeWork", "What should we work on?")
                    font.pixelSize: 28
                    Accessible.role: Accessible.Heading
                }
            }
        }

        TranscriptRows {
            id: rows
            appModel: content.model
        }

        // The transcript is built, between frames, once the window has drawn its first
        // frame, and kept: a chat's first send from the welcome would otherwise build it
        // in its Return's turn, ahead of the reply's first words. While the welcome shows
        // it stands outside the window, so that neither screen readers nor Tab find it, at
        // the size it shows at, so that coming in builds no rows (its new rows are built
        // in the next frame, as a later send's are); shown, it completes at once if it was
        // still being built.
        Loader {
            parent: content.showsWelcome ? null : upper
            width: upper.width
            height: upper.height
            visible: !content.showsWelcome
            active: !content.showsWelcome || content.transcriptPrepared
            asynchronous: content.showsWelcome
            // Out of the window it lets the keyboard go, so that it comes back without it, as
            // a transcript built anew would.
            onParentChanged: if (!parent) focus = false
            sourceComponent: ConversationView {
                messages: rows
                conversationID: content.model ? content.model.conversations.selectedID : ""
                latestResponseLive: rows.latestResponseLive
            }
        }
    }

    ComposerView {
        id: composer
        objectName: "composer"
        width: content.columnWidth
        x: (parent.width - width) / 2
        anchors.bottom: statusLine.top
        anchors.bottomMargin: 6
    }

    StatusLine {
        id: statusLine
        width: content.columnWidth
        x: (parent.width - width) / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
    }
}
