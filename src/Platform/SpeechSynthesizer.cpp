#include "Platform/SpeechSynthesizer.h"

#include <atomic>
#include <mutex>

#include "Platform/EngineModule.h"
#include "Platform/Log.h"
#include "Platform/SpeechSynthesisEngine.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

std::mutex& engineMutex() {
    static std::mutex mutex;
    return mutex;
}

// Under the engine's mutex: loads the synthesis module and starts espeak-ng once; null
// when either fails (a module that cannot be loaded is logged with its path).
speech_synthesis_engine::Engine* engine() {
    static speech_synthesis_engine::Engine* const started = []() -> speech_synthesis_engine::Engine* {
        try {
            const auto start = engine_module::function<speech_synthesis_engine::Start>(
                speech_synthesis_engine::moduleFile, speech_synthesis_engine::startFunction);
            return start();
        } catch (const engine_module::LoadError& error) {
            log::error("speech", error.what());
            return nullptr;
        }
    }();
    return started;
}

std::string plainText(std::string_view bytes) {
    std::string text = text::sanitizeUtf8(bytes);
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

}  // namespace

std::vector<SpeechSynthesizer::Voice> SpeechSynthesizer::voices() {
    std::lock_guard lock(engineMutex());
    auto* started = engine();
    return started ? started->voices() : std::vector<Voice>{};
}

int SpeechSynthesizer::sampleRate() {
    // Known after the first start, so that a caller on the main thread does not wait
    // for a synthesis under way.
    static std::atomic<int> known{0};
    if (const int rate = known.load()) return rate;
    std::lock_guard lock(engineMutex());
    auto* started = engine();
    known = started ? started->sampleRate() : 0;
    return known;
}

bool SpeechSynthesizer::synthesize(std::string_view text, const std::string& identifier,
                                   const std::function<bool(std::span<const std::int16_t>)>& chunk) {
    std::lock_guard lock(engineMutex());
    auto* started = engine();
    if (!started) return false;
    started->speak(plainText(text), identifier, chunk);
    return true;
}

}  // namespace tessal
