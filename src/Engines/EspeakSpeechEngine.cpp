// The speech synthesis module (libtessal_speech_synthesis.so) over espeak-ng:
// Platform/SpeechSynthesisEngine.h.

#include <espeak-ng/speak_lib.h>

#include "Platform/SpeechSynthesisEngine.h"

namespace tessal::speech_synthesis_engine {
namespace {

// Set while speak() runs; calls come one at a time.
const std::function<bool(std::span<const std::int16_t>)>* currentChunk = nullptr;

// Called by espeak from inside espeak_Synth with each block of samples. Returning 1 stops the
// synthesis, 0 continues it; so a `chunk` that returns false ends the speech early. A call without
// samples, such as the one at the end, is passed over and returns 0.
int deliver(short* samples, int count, espeak_EVENT* /*events*/) {
    if (!currentChunk) return 1;
    if (samples && count > 0 &&
        !(*currentChunk)(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(samples),
                                                       static_cast<std::size_t>(count))))
        return 1;
    return 0;
}

class EspeakEngine final : public Engine {
public:
    explicit EspeakEngine(int rate) : rate_(rate) {}

    int sampleRate() const override { return rate_; }

    std::vector<SpeechSynthesizer::Voice> voices() override {
        std::vector<SpeechSynthesizer::Voice> result;
        // The list ends with a null pointer and belongs to espeak, so the strings are copied and
        // nothing is freed.
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (; list && *list; ++list) {
            const espeak_VOICE* voice = *list;
            if (!voice->identifier || !voice->name) continue;
            SpeechSynthesizer::Voice option;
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

    void speak(const std::string& text, const std::string& identifier,
               const std::function<bool(std::span<const std::int16_t>)>& chunk) override {
        espeak_VOICE defaults{};
        // A voice is selected on every call, because espeak keeps the previous one. An empty or
        // refused identifier falls back to the zeroed properties, which ask for nothing in
        // particular.
        if (identifier.empty() || espeak_SetVoiceByName(identifier.c_str()) != EE_OK)
            espeak_SetVoiceByProperties(&defaults);
        // Holding the address of the caller's function is enough: in synchronous mode espeak_Synth
        // returns only after its last callback.
        currentChunk = &chunk;
        // Only UTF-8: neither SSML nor phoneme input, so a reply cannot steer the voice.
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        currentChunk = nullptr;
    }

private:
    int rate_;
};

}  // namespace
}  // namespace tessal::speech_synthesis_engine

extern "C" tessal::speech_synthesis_engine::Engine* tessal_speech_synthesis_start() {
    // Synchronous output plays nothing and hands the samples to the callback, in buffers of 200
    // ms. Without the last flag espeak would end the whole process when its data is missing. The
    // result is the sample rate, or negative on failure.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return nullptr;
    // The callback is global to espeak, not tied to an engine object, which is why deliver finds
    // its target through currentChunk.
    espeak_SetSynthCallback(&tessal::speech_synthesis_engine::deliver);
    return new tessal::speech_synthesis_engine::EspeakEngine(rate);
}
