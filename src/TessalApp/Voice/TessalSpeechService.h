#pragma once

// The voice input's one contact with speech recognition and synthesis: listens to the
// microphone, speaks text with an installed voice, reports and cleans up. The voice
// model drives it; TessalDesktopSpeechService is the implementation on this system,
// tests hand the model a fake.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

// One installed synthesis voice; `id` identifies it and is what the voice model stores.
struct TessalVoiceOption {
    std::string id;
    std::string name;
    std::string language;
    bool operator==(const TessalVoiceOption&) const = default;
};

// The failures of a start, in this order. The three permission cases have no cause on
// this system and are never raised; they keep their texts for the table's sake.
enum class TessalSpeechError {
    permissionConfiguration,
    microphonePermission,
    speechPermission,
    recognitionUnavailable,
    onDeviceUnavailable,
    microphoneUnavailable
};

// The error's sentence, made in the interface language when shown (English fallback).
TessalShownText description(TessalSpeechError error);
// "Speech recognition stopped unexpectedly. …", for recognition that breaks off.
TessalShownText recognitionFailedText();

// Orders voices the way the settings page lists them: by language code, then by name
// in natural order ("Voice 2" before "Voice 10"); stable.
void sortVoiceOptions(std::vector<TessalVoiceOption>& voices);

class TessalSpeechService {
public:
    using UpdateHandler = std::function<void(const std::string& text, bool final)>;
    using FailureHandler = std::function<void(const TessalShownText& message)>;
    // No message: the microphone is being recognised. A start overtaken by a stop or
    // by another start never reports (it was cancelled).
    using StartHandler = std::function<void(std::optional<TessalShownText> failure)>;

    virtual ~TessalSpeechService() = default;

    virtual std::vector<TessalVoiceOption> voices() = 0;
    // All handlers run on the main thread, possibly after this returns; a start always
    // stops the earlier capture and any speech first.
    virtual void startListening(UpdateHandler onUpdate, FailureHandler onFailure, StartHandler started) = 0;
    virtual void stopListening() = 0;
    // An empty or unknown `voiceID` means the default voice. `onFinished` runs once when
    // the utterance has been spoken, never after stopSpeaking() or a later speak().
    virtual void speak(const std::string& text, const std::string& voiceID, std::function<void()> onFinished) = 0;
    virtual void stopSpeaking() = 0;
};

}  // namespace tessal
