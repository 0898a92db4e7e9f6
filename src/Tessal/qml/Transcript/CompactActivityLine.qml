import QtQuick
import Tessal

// A reply's work in one or two lines, for a conversation window: "Working for …" or
// "Worked for …", then the last step while the reply runs or after
// it stopped or failed (in the warning colour when it failed), with its detail for a
// stopped or failed reply. Texts as stored, plain.
Column {
    id: line
    objectName: "compactActivityLine"

    property var activity
    property bool isStreaming: false
    // False while the window is hidden: the elapsed line then stops listening to the clock.
    property bool clockRunning: true

    spacing: 6

    ResponseActivityState {
        id: state
        languageRevision: App.localization ? App.localization.languageRevision : 0
        activity: line.activity
        isStreaming: line.isStreaming && line.clockRunning
    }

    SafeLabel {
        objectName: "compactActivityElapsed"
        width: parent.width
        text: state.elapsedText
        font.pixelSize: 12
        color: AppPalette.muted
    }
    SafeLabel {
        objectName: "compactActivityStep"
        width: parent.width
        visible: text.length > 0
        text: state.statusTitle
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: state.statusFailed ? AppPalette.warning : AppPalette.muted
    }
    SafeSelectableText {
        objectName: "compactActivityDetail"
        width: parent.width
        visible: !line.isStreaming && text.length > 0
        text: state.statusDetail
        font.pixelSize: 12
        color: AppPalette.muted
    }
}
