#include "Platform/SpeechSynthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <mutex>

#include "Platform/Text.h"

namespace tessal {

namespace {

std::mutex& engineMutex() {
    static std::mutex mutex;
    return mutex;
}

// Set while synthesize() runs, under the engine's mutex.
const std::function<bool(std::span<const std::int16_t>)>* currentChunk = nullptr;

int deliver(short* samples, int count, espeak_EVENT* /*events*/) {
    if (!currentChunk) return 1;
    if (samples && count > 0 &&
        !(*currentChunk)(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(samples),
                                                       static_cast<std::size_t>(count))))
        return 1;
    return 0;
}

// Under the engine's mutex: starts espeak-ng once; the sample rate, or 0.
int ensureStarted() {
    static int rate = [] {
        const int value = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (value > 0) espeak_SetSynthCallback(&deliver);
        return value > 0 ? value : 0;
    }();
    return rate;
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
    std::vector<Voice> result;
    if (!ensureStarted()) return result;
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (; list && *list; ++list) {
        const espeak_VOICE* voice = *list;
        if (!voice->identifier || !voice->name) continue;
        Voice option;
        option.identifier = voice->identifier;
        option.name = voice->name;
        for (char& c : option.name)
            if (c == '_') c = ' ';
        // `languages` is a priority byte, then the language, then a NUL.
        if (voice->languages && voice->languages[0]) option.language = voice->languages + 1;
        result.push_back(std::move(option));
    }
    return result;
}

int SpeechSynthesizer::sampleRate() {
    // Known after the first start, so that a caller on the main thread does not wait
    // for a synthesis under way.
    static std::atomic<int> known{0};
    if (const int rate = known.load()) return rate;
    std::lock_guard lock(engineMutex());
    known = ensureStarted();
    return known;
}

bool SpeechSynthesizer::synthesize(std::string_view text, const std::string& identifier,
                                   const std::function<bool(std::span<const std::int16_t>)>& chunk) {
    std::lock_guard lock(engineMutex());
    if (!ensureStarted()) return false;
    espeak_VOICE defaults{};
    if (identifier.empty() || espeak_SetVoiceByName(identifier.c_str()) != EE_OK)
        espeak_SetVoiceByProperties(&defaults);
    const std::string plain = plainText(text);
    currentChunk = &chunk;
    // Only UTF-8: neither SSML nor phoneme input, so a reply cannot steer the voice.
    espeak_Synth(plain.c_str(), plain.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    currentChunk = nullptr;
    return true;
}

}  // namespace tessal
