import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessal

// Settings → Voice: one card that explains the voice conversation, picks the voice that
// reads replies aloud, previews it, and says where speech is processed. Leaving the
// page stops a preview, never a conversation.
RevealingFlickable {
    id: page

    // The page follows the keyboard: a control that takes the focus below the fold comes into view.
    scrolledContent: card

    // The application's voice model; a test may give its own.
    property var voice: App.model ? App.model.voice : null
    readonly property bool isPreviewing: voice !== null && voice.phase === "speaking" && !voice.isLiveConversation
    // Read again when the language changes, so that the language names follow it.
    readonly property var voices: {
        void Texts.get("voiceVoice", "AI voice")
        return voice ? voice.voiceOptions() : []
    }
    readonly property var entries: [{id: "", label: Texts.get("voiceSystemDefault", "System default")}].concat(voices)

    contentHeight: card.implicitHeight + 44
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Component.onDestruction: if (isPreviewing) voice.end(true)

    Rectangle {
        id: card
        objectName: "voiceSettingsCard"
        x: 44
        width: Math.min(800, page.width - 88)
        implicitHeight: column.implicitHeight + 28
        radius: 10
        color: AppPalette.surface

        ColumnLayout {
            id: column
            x: 14
            y: 14
            width: card.width - 28
            spacing: 14

            RowLayout {
                spacing: 6
                IconGlyph {
                    symbol: "waveform"
                    color: AppPalette.text
                    font.pixelSize: 13
                }
                SafeLabel {
                    text: Texts.get("voiceTitle", "Voice conversation")
                    font.pixelSize: 13
                    color: AppPalette.text
                    Accessible.role: Accessible.Heading
                }
            }
            SafeLabel {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: Texts.get("voiceDescription", "Speak naturally with your selected AI model. Tessal listens, sends your words in Chat mode, and reads the reply aloud.")
                font.pixelSize: 12
                color: AppPalette.muted
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                SafeLabel {
                    text: Texts.get("voiceVoice", "AI voice")
                    font.pixelSize: 12
                    color: AppPalette.text
                }
                SafeComboBox {
                    id: picker
                    objectName: "voicePicker"
                    // As wide as its longest voice name needs, within the card's room; narrower
                    // on a narrow page, so that the preview button stays on it.
                    FontMetrics {
                        id: entryMetrics
                        font: picker.font
                    }
                    readonly property real widestEntry: {
                        let widest = 0
                        for (let i = 0; i < page.entries.length; ++i)
                            widest = Math.max(widest, entryMetrics.advanceWidth(page.entries[i].label))
                        return Math.ceil(widest) + leftPadding + rightPadding + 2
                    }
                    Layout.preferredWidth: Math.max(200, widestEntry)
                    Layout.fillWidth: true
                    Layout.minimumWidth: 120
                    Layout.maximumWidth: Math.max(200, widestEntry)
                    font.pixelSize: 12
                    model: page.entries
                    textRole: "label"
                    valueRole: "id"
                    currentIndex: {
                        const selected = page.voice ? page.voice.selectedVoiceID : ""
                        for (let i = 0; i < page.entries.length; ++i)
                            if (page.entries[i].id === selected)
                                return i
                        return 0
                    }
                    Accessible.name: Texts.get("voiceVoice", "AI voice")
                    onActivated: index => {
                        if (page.voice)
                            page.voice.selectedVoiceID = page.entries[index].id
                    }

                    // Type-ahead: the letters typed within a second find the first voice whose
                    // name starts with them. A closed list chooses it at once; an open one only
                    // highlights its row, which Return chooses and Escape leaves unchosen.
                    property string typed: ""
                    Timer {
                        id: typeAheadEnd
                        interval: 1000
                        onTriggered: picker.typed = ""
                    }
                    // Folded by the interface language's rules, not the process's locale:
                    // in Turkish "isv" finds "İsveççe".
                    function firstStartingWith(prefix) {
                        return page.voice ? page.voice.typeAheadRow(page.entries.map(entry => entry.label), prefix) : -1
                    }
                    Keys.onPressed: event => {
                        const letter = event.text
                        if (letter.length !== 1 || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
                                || (letter.trim().length === 0 && picker.typed.length === 0))
                            return
                        let typed = picker.typed + letter
                        let found = firstStartingWith(typed)
                        if (found < 0) {
                            typed = letter
                            found = firstStartingWith(typed)
                        }
                        if (found < 0)
                            return
                        event.accepted = true
                        picker.typed = typed
                        typeAheadEnd.restart()
                        if (picker.popup.visible) {
                            picker.highlight(found)
                            picker.popup.contentItem.positionViewAtIndex(found, ListView.Contain)
                        } else if (page.voice) {
                            page.voice.selectedVoiceID = page.entries[found].id
                        }
                    }
                    // The highlight has no setter of its own: while the list is open, the
                    // steps of the arrow keys move it.
                    function highlight(index) {
                        for (let steps = count; steps > 0 && highlightedIndex < index; --steps)
                            incrementCurrentIndex()
                        for (let steps = count; steps > 0 && highlightedIndex > index; --steps)
                            decrementCurrentIndex()
                    }
                }
                AccentButton {
                    objectName: "voicePreviewButton"
                    text: page.isPreviewing ? Texts.get("voiceStopPreview", "Stop preview")
                                            : Texts.get("voicePreview", "Preview voice")
                    enabled: page.voice !== null && (page.voice.phase === "idle" || page.isPreviewing)
                    onClicked: {
                        if (page.isPreviewing)
                            page.voice.end(true)
                        else
                            page.voice.previewVoice()
                    }
                }
                Item { Layout.fillWidth: true }
            }
            SafeLabel {
                objectName: "voiceNoVoices"
                Layout.fillWidth: true
                visible: page.voices.length === 0
                wrapMode: Text.Wrap
                text: Texts.get("voiceNoVoices", "No installed voices are available. Install espeak-ng voices.")
                font.pixelSize: 11
                color: AppPalette.warning
            }
            // Out of the layout: the rows change while shown.
            RepeatedRows {
                id: voiceHints
                Layout.fillWidth: true
                spacing: parent.spacing
                Repeater {
                    model: [Texts.get("voiceVoiceHint", "Choose from the voices installed on this computer."),
                            Texts.get("voiceRecognitionLanguage", "Speech recognition follows Tessal's interface language and is available in English."),
                            Texts.get("voicePrivacy", "Speech recognition and voice playback stay on this computer. The transcript is sent to your selected AI connection, just like a typed message.")]
                    SafeLabel {
                        required property string modelData
                        width: voiceHints.rowWidth
                        wrapMode: Text.Wrap
                        text: modelData
                        font.pixelSize: 11
                        color: AppPalette.muted
                    }
                }
            }
        }
    }
}
