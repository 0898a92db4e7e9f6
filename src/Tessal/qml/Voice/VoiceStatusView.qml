import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// The card the composer shows while voice input is in use: what the voice model is
// doing, the words of a live turn, interrupt and end; or the last voice error with
// "Try again" and dismiss. Empty (and no space) when idle without an error. The error
// and the transcript are plain text.
Rectangle {
    id: card

    property var voice: null

    readonly property string phase: voice ? voice.phase : "idle"
    readonly property bool live: voice !== null && voice.isLiveConversation
    readonly property bool hasError: voice !== null && voice.hasError
    readonly property string transcript: voice ? voice.transcript : ""
    readonly property string statusText: {
        switch (phase) {
        case "requestingPermission": return Texts.get("voiceRequestingPermission", "Preparing microphone…")
        case "listening": return Texts.get("voiceListening", "Listening…")
        case "thinking": return Texts.get("voiceThinking", "Waiting for Tessal…")
        case "speaking": return Texts.get("voiceSpeaking", "Tessal is speaking…")
        }
        return ""
    }
    readonly property bool shown: phase !== "idle" || hasError

    objectName: "voiceStatus"
    visible: shown
    implicitWidth: column.implicitWidth + 28
    implicitHeight: shown ? column.implicitHeight + 28 : 0
    radius: 10
    color: AppPalette.surface

    ColumnLayout {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 6

        // The error row replaces the status row while an error is present.
        RowLayout {
            objectName: "voiceErrorRow"
            visible: card.hasError
            Layout.fillWidth: true
            spacing: 6
            IconGlyph {
                Layout.alignment: Qt.AlignTop
                symbol: "exclamationmark.circle"
                color: AppPalette.warning
                font.pixelSize: 13
            }
            SafeSelectableText {
                objectName: "voiceErrorText"
                Layout.fillWidth: true
                text: card.voice ? card.voice.errorMessage : ""
                font.pixelSize: 11
            }
            QuietButton {
                objectName: "voiceRetryButton"
                Layout.alignment: Qt.AlignTop
                text: Texts.get("voiceRetry", "Try again")
                foreground: AppPalette.accent
                font.pixelSize: 11
                onClicked: if (card.voice && card.phase === "idle") card.voice.start(card.voice.lastAttemptWasLive)
            }
            IconButton {
                objectName: "voiceDismissButton"
                Layout.alignment: Qt.AlignTop
                symbol: "xmark"
                toolTipText: Texts.get("voiceDismissError", "Dismiss voice error")
                onClicked: if (card.voice) card.voice.errorMessage = ""
            }
        }
        RowLayout {
            objectName: "voiceStatusRow"
            visible: !card.hasError && card.phase !== "idle"
            Layout.fillWidth: true
            spacing: 6
            IconGlyph {
                symbol: "waveform"
                color: AppPalette.accent
                font.pixelSize: 13
            }
            SafeLabel {
                objectName: "voiceStatusText"
                Layout.fillWidth: true
                text: card.statusText
                font.pixelSize: 11
                color: AppPalette.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: "updates frequently"
            }
            QuietButton {
                objectName: "voiceInterruptButton"
                visible: card.live && (card.phase === "thinking" || card.phase === "speaking")
                text: Texts.get("voiceInterrupt", "Interrupt and speak")
                foreground: AppPalette.accent
                font.pixelSize: 11
                onClicked: if (card.voice) card.voice.interrupt()
            }
            IconButton {
                objectName: "voiceEndButton"
                symbol: "xmark"
                toolTipText: card.live ? Texts.get("voiceEndLive", "End voice conversation")
                                       : Texts.get("voiceStopDictation", "Finish dictation")
                onClicked: if (card.voice) card.voice.end(true)
            }
        }
        // With an error: any transcript left. Without: a live turn's words, else a hint
        // while listening.
        SafeSelectableText {
            objectName: "voiceTranscript"
            Layout.fillWidth: true
            visible: card.transcript.length > 0 && (card.hasError || card.live)
            text: card.transcript
            font.pixelSize: 11
        }
        SafeLabel {
            objectName: "voiceHint"
            Layout.fillWidth: true
            visible: !card.hasError && !(card.live && card.transcript.length > 0) && card.phase === "listening"
            wrapMode: Text.Wrap
            text: card.live ? Texts.get("voiceListeningHint", "Pause when you finish speaking to send your message.")
                            : Texts.get("voiceDictationHint", "Your words appear in the composer. Review them before sending.")
            font.pixelSize: 11
            color: AppPalette.muted
        }
    }
}
