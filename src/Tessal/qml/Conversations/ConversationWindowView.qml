import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The content of a conversation window, in one of three modes read from the application
// each time its inputs change: following (the chat's transcript, read-only, with a note
// that it continues in the main window), side chat (the transcript with the side chat's
// composer, and the source named under the title) and unavailable (the chat is gone).
// "Open in main window" hands the chat to the main window when the application allows.
// Every text from a chat (titles, answers, errors) is shown as plain text.
Rectangle {
    id: view
    objectName: "conversationWindowView"

    required property string conversationID
    // False while the window is hidden or minimised: live rows stop their clock then.
    property bool shown: true

    readonly property var windows: App.model ? App.model.sideChats.windows : null
    readonly property int version: windows ? windows.version : -1
    readonly property bool available: windows !== null && version >= 0 && windows.exists(conversationID)
    readonly property var session: windows !== null && version >= 0 ? windows.sessionFor(conversationID) : null
    readonly property string windowTitle: available && version >= 0 ? windows.title(conversationID) : Texts.productName
    readonly property string mode: !available ? "unavailable" : session ? "sideChat" : "following"
    readonly property bool canOpenInMain: windows !== null && version >= 0 && windows.canOpenInMain(conversationID)
    property var messages: null
    // A side chat before its first question: its context sentence stands in the empty
    // transcript, where the eye is, instead of under the title.
    readonly property bool sideChatEmpty: mode === "sideChat" && (!messages || messages.count === 0)
    readonly property string sideChatContext: session ? Texts.get("headerSideChatContext",
                                                                  "Read-only context from %@. This chat runs separately from the original task.")
                                                        .replace("%@", () => session.sourceTitle) : ""

    color: AppPalette.canvas
    Accessible.role: Accessible.Pane
    Accessible.name: windowTitle

    Component.onCompleted: if (windows) messages = windows.messages(conversationID)
    Component.onDestruction: {
        if (windows) {
            windows.windowClosed(conversationID)
            windows.release(conversationID)
        }
    }

    function openInMain() {
        if (!windows || !windows.openInMain(conversationID))
            return
        App.windows.showMainWindow()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "conversationWindowHeader"
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6

                SafeLabel {
                    objectName: "conversationWindowTitle"
                    Layout.fillWidth: true
                    text: view.windowTitle
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                SafeLabel {
                    objectName: "conversationWindowContext"
                    Layout.fillWidth: true
                    visible: view.session !== null && !view.sideChatEmpty
                    text: view.sideChatContext
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppPalette.muted
                }
            }

            QuietButton {
                id: openInMainButton
                objectName: "conversationWindowOpenInMain"
                text: Texts.get("headerOpenInMain", "Open in main window")
                enabled: view.canOpenInMain
                font.pixelSize: 13
                font.weight: Font.DemiBold
                contentItem: Row {
                    spacing: 6
                    IconGlyph {
                        symbol: "macwindow"
                        font.pixelSize: 15
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: openInMainButton.text
                        textFormat: Text.PlainText
                        font: openInMainButton.font
                        color: AppPalette.text
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.ignored: true
                    }
                }
                onClicked: view.openInMain()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppPalette.border
        }

        SafeLabel {
            objectName: "conversationWindowUnavailable"
            visible: view.mode === "unavailable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            text: Texts.get("headerConversationUnavailable", "This conversation is no longer available.")
            font.pixelSize: 12
            color: AppPalette.muted
        }

        ConversationView {
            objectName: "conversationWindowTranscript"
            visible: view.mode !== "unavailable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            messages: view.messages
            conversationID: view.conversationID
            // Every change of the last message's text keeps the end in view.
            latestResponseLive: true
            compactActivity: true
            clockRunning: view.shown

            SafeLabel {
                objectName: "sideChatEmptyState"
                visible: view.sideChatEmpty
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 440)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.sideChatContext
                font.pixelSize: 13
                color: AppPalette.muted
            }
        }

        SafeLabel {
            objectName: "conversationWindowReadOnlyNote"
            visible: view.mode === "following"
            Layout.fillWidth: true
            Layout.margins: 24
            wrapMode: Text.Wrap
            text: Texts.get("headerReadOnlyWindow",
                            "This window follows the conversation. Continue it in the main window.")
            font.pixelSize: 12
            color: AppPalette.muted
        }

        Loader {
            objectName: "conversationWindowComposer"
            active: view.mode === "sideChat"
            visible: active
            Layout.fillWidth: true
            Layout.margins: 24
            sourceComponent: SideChatComposer {
                session: view.session
            }
        }
    }
}
