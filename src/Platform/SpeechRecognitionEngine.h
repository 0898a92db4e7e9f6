#pragma once

// The decoder behind SpeechRecognizer, as the module libtessal_speech_recognition.so makes
// it (over pocketsphinx); see Platform/EngineModule.h. The stretches of speech and the
// transcript stay in SpeechRecognizer.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessal::speech_recognition_engine {

inline constexpr const char* moduleFile = "libtessal_speech_recognition.so";
inline constexpr const char* openFunction = "tessal_speech_recognition_open";

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual void startUtterance() = 0;
    virtual void endUtterance() = 0;
    // Feeds 16 kHz mono samples to the utterance in progress.
    virtual void process(const std::int16_t* samples, std::size_t count) = 0;
    // Whether the last samples fed were speech rather than silence.
    virtual bool inSpeech() = 0;
    // The best guess for the utterance so far (or the one just ended), empty when none.
    virtual std::string hypothesis() = 0;
};

// A decoder over the acoustic model folder, the dictionary, and a language model or, when
// `grammar` is set, a JSGF grammar; null when it cannot start. Nothing it hears is logged.
using Open = Decoder* (*)(const char* acousticModel, const char* dictionary, const char* languageModel, bool grammar);

}  // namespace tessal::speech_recognition_engine
