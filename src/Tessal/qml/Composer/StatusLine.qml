import QtQuick
import Tessal

// The application's status line under the composer: muted plain text that wraps instead
// of being cut (four lines at most, with the whole text as a tool tip past them), so that a
// long sentence (a waiting goal's next step) is read whole; screen readers read it as the
// status bar. With no status of its own it says why nothing can be sent while Auto finds no
// installed model for the composer's mode, and offers "Manage Models…" to choose or download
// one; else while no model is installed, with the same offer, or while the mode takes no
// message (Work without a project). A status that says what to get there (no engine and no
// connection) offers it the same way.
Item {
    id: status

    readonly property var selection: App.model ? App.model.models.selection : null
    readonly property bool isChat: App.model !== null && App.model.composer.mode === "Chat"
    readonly property string automaticModelProblem: selection
                                                    ? (isChat ? selection.automaticChatModelProblem
                                                              : selection.automaticModelProblem) : ""
    readonly property bool projectOpen: App.model !== null && App.model.workspace.state !== null
                                        && App.model.workspace.state.workspacePath.length > 0
    readonly property var refusal: App.model ? ComposerRules.sendRefusal({
        mode: App.model.composer.mode,
        projectOpen: projectOpen,
        connected: selection !== null && selection.isConnected,
        modelCount: selection !== null ? selection.modelCount : 0
    }) : ({})
    readonly property string refusalText: refusal.key ? Texts.get(refusal.key, refusal.text) : ""
    readonly property string message: App.model ? App.model.statusLines.statusMessage : ""
    readonly property string text: message !== "" ? message
                                   : automaticModelProblem !== "" ? automaticModelProblem : refusalText
    // A status that is itself what to do in Manage Models… (no engine and no connection).
    readonly property bool messageOffersModels: App.model !== null && message !== ""
                                                && App.model.statusLines.statusOffersModels
    readonly property bool offersModels: text !== "" && (text === automaticModelProblem || messageOffersModels
                                                          || (text === refusalText && refusal.offersModels === true))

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
