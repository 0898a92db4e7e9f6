#pragma once

// The speech engine behind SpeechSynthesizer, as the module libtessal_speech_synthesis.so
// makes it (over espeak-ng); see Platform/EngineModule.h. SpeechSynthesizer serialises
// every call and turns any bytes into plain text first.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Platform/SpeechSynthesizer.h"

namespace tessal::speech_synthesis_engine {

inline constexpr const char* moduleFile = "libtessal_speech_synthesis.so";
inline constexpr const char* startFunction = "tessal_speech_synthesis_start";

class Engine {
public:
    virtual ~Engine() = default;
    virtual int sampleRate() const = 0;
    virtual std::vector<SpeechSynthesizer::Voice> voices() = 0;
    // Speaks the UTF-8 text `text` (no markup) with the voice `identifier`, or the default
    // voice when it is empty or unknown; `chunk` returns false to stop at once.
    virtual void speak(const std::string& text, const std::string& identifier,
                       const std::function<bool(std::span<const std::int16_t>)>& chunk) = 0;
};

// The process's one engine, to be started once and never freed (espeak-ng keeps global
// state); null when espeak-ng cannot start.
using Start = Engine* (*)();

}  // namespace tessal::speech_synthesis_engine
