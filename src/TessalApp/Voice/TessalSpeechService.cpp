/*
 * Supplies the wording for speech failures and the order of the voice list.
 * TessalDesktopSpeechService passes description's text to the start handler when it refuses a
 * capture, and recognitionFailedText's to the failure handler when a running capture breaks. The
 * functions keep no state, and each text pairs a key with its English wording.
 */
#include "TessalApp/Voice/TessalSpeechService.h"

#include <algorithm>

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

TessalShownText description(TessalSpeechError error) {
    switch (error) {
        case TessalSpeechError::permissionConfiguration:
            return TessalShownText::key("voicePermissionConfiguration",
                                        "Open the packaged Tessal app to use the microphone and speech recognition.");
        case TessalSpeechError::microphonePermission:
            return TessalShownText::key("voiceMicrophonePermission",
                                        "Allow microphone access for Tessal in System Settings → Privacy & Security → "
                                        "Microphone, then try again.");
        case TessalSpeechError::speechPermission:
            return TessalShownText::key("voiceSpeechPermission",
                                        "Allow speech recognition for Tessal in System Settings → Privacy & Security "
                                        "→ Speech Recognition, then try again.");
        // Given when the recogniser's model is not installed.
        case TessalSpeechError::recognitionUnavailable:
            return TessalShownText::key("voiceRecognitionUnavailable",
                                        "Speech recognition is unavailable. Try again when it is ready.");
        // startListening checks the language before the model, so any language other than "en"
        // gets this text even if the model is missing too.
        case TessalSpeechError::onDeviceUnavailable:
            return TessalShownText::key("voiceOnDeviceUnavailable",
                                        "On-device speech recognition is unavailable for your current language. "
                                        "Voice input works when Tessal's language is English.");
        // Covers both a missing input device and a capture that did not start running.
        case TessalSpeechError::microphoneUnavailable:
            return TessalShownText::key("voiceMicrophoneUnavailable",
                                        "No working microphone is available. Check your sound input in the system's "
                                        "sound settings, then try again.");
    }
    // Reached only by a value outside the cases above, which gives an empty text.
    return std::string();
}

TessalShownText recognitionFailedText() {
    return TessalShownText::key("voiceRecognitionFailed",
                                "Speech recognition stopped unexpectedly. Check your microphone and try again.");
}

// Sorts in place; voices equal in language and name keep the order they came in.
void sortVoiceOptions(std::vector<TessalVoiceOption>& voices) {
    std::stable_sort(voices.begin(), voices.end(), [](const TessalVoiceOption& a, const TessalVoiceOption& b) {
        // Names are compared only within one language, so every "en" voice precedes every "tr"
        // one.
        if (a.language != b.language) return a.language < b.language;
        return text::compareNumeric(a.name, b.name) < 0;
    });
}

}  // namespace tessal
