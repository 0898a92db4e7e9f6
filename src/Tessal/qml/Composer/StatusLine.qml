import QtQuick
import Tessal

// The application's status line under the composer: muted plain text that wraps instead
// of being cut (four lines at most, with the whole text as a tool tip past them), so that a
// long sentence (a waiting goal's next step) is read whole; screen readers read it as the
// status bar. With no status of its own it says why the composer cannot send and what to
// do (the chats' one reason, which the send button repeats; a send refused gives up the
// status for it), and offers "Manage Models…" when the way out is there; a status that says
// what to get (no engine and no connection) offers it the same way.
Item {
    id: status

    readonly property string message: App.model ? App.model.statusLines.statusMessage : ""
    readonly property string whyNoSend: App.model ? App.model.conversations.whyNoSend : ""
    readonly property string text: message !== "" ? message : whyNoSend
    readonly property bool offersModels: App.model !== null
                                         && (message !== "" ? App.model.statusLines.statusOffersModels
                                                            : whyNoSend !== "" && App.model.conversations.whyNoSendOffersModels)

    objectName: "statusLine"
    implicitHeight: Math.max(label.implicitHeight, manage.active ? manage.implicitHeight : 0)
    Accessible.role: Accessible.StatusBar
    Accessible.name: text

    Text {
        id: label
        objectName: "statusLineText"
        width: Math.min(implicitWidth, parent.width - (manage.active ? manage.width + 8 : 0))
        x: (parent.width - width - (manage.active ? manage.width + 8 : 0)) / 2
        anchors.verticalCenter: parent.verticalCenter
        text: status.text
        textFormat: Text.PlainText
        IsolatedText.active: true
        wrapMode: Text.Wrap
        maximumLineCount: 4
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 11
        color: AppPalette.muted
        Accessible.ignored: true
    }

    Loader {
        id: manage
        active: status.offersModels
        visible: active
        x: label.x + label.width + 8
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: SafeButton {
            objectName: "statusManageModels"
            text: Texts.get("workspaceManageModels", "Manage Models…")
            font.pixelSize: 11
            foreground: AppPalette.controlAccent
            background: null
            padding: 2
            onClicked: if (App.model) App.model.navigation.showSetup = true
        }
    }

}
