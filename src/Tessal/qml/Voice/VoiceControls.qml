import QtQuick
import QtQuick.Layouts
import Tessal

// The composer's two voice buttons: dictation, and the live conversation (shown when the
// composer offers it, or while one runs, so that it can always be ended). Keeps no state:
// every icon, text and enablement follows the voice model.
RowLayout {
    id: controls

    property var voice: null
    property bool canStart: false
    property bool showsLiveConversation: false

    readonly property string phase: voice ? voice.phase : "idle"
    readonly property bool live: voice !== null && voice.isLiveConversation
    readonly property bool isDictating: phase !== "idle" && !live
    readonly property color foreground: phase !== "idle" ? AppPalette.accent : AppPalette.text

    spacing: 6

    IconButton {
        id: dictation
        objectName: "voiceDictationButton"
        Layout.alignment: Qt.AlignVCenter
        round: true
        symbol: controls.isDictating ? "stop.fill" : "mic"
        symbolSize: 16
        foreground: controls.foreground
        toolTipText: controls.isDictating ? Texts.get("voiceStopDictation", "Finish dictation")
                                          : Texts.get("voiceStartDictation", "Dictate a message")
        enabled: controls.isDictating || (controls.canStart && controls.phase === "idle")
        onClicked: {
            if (!controls.voice)
                return
            if (controls.phase !== "idle")
                controls.voice.end(true)
            else
                controls.voice.start(false)
        }
    }
    IconButton {
        id: liveButton
        objectName: "voiceLiveButton"
        Layout.alignment: Qt.AlignVCenter
        visible: controls.showsLiveConversation || controls.live
        round: true
        fill: AppPalette.controlAccent
        symbol: controls.live ? "phone.down.fill" : "waveform"
        symbolSize: 16
        foreground: AppPalette.text
        toolTipText: controls.live ? Texts.get("voiceEndLive", "End voice conversation")
                                   : Texts.get("voiceStartLive", "Start live conversation")
        enabled: controls.live || (controls.canStart && controls.phase === "idle")
        onClicked: {
            if (!controls.voice)
                return
            const wasLive = controls.live
            controls.voice.end(true)
            if (!wasLive)
                controls.voice.start(true)
        }
    }
}
