#pragma once

// On-device speech recognition of 16 kHz mono 16-bit audio over pocketsphinx, which is
// loaded with the first decoder (Platform/EngineModule.h). One decoder, used from one
// thread at a time; the speech service runs it on its own recogniser thread. Nothing of
// what is heard is logged.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace tessal {

class SpeechRecognizer {
public:
    struct Options {
        // Holds "en-us" (the acoustic model), "en-us.lm.bin" and "cmudict-en-us.dict".
        std::filesystem::path modelDirectory = "/usr/share/pocketsphinx/model/en-us";
        // A JSGF grammar in place of the language model (tests, for an exact transcript).
        std::optional<std::filesystem::path> grammar;
    };

    // Whether the model's files are there.
    static bool modelInstalled(const Options& options);
    // nullptr when the model is missing or the decoder cannot start; a recognition module
    // that cannot be loaded is logged with its path.
    static std::unique_ptr<SpeechRecognizer> open(const Options& options);
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer&) = delete;
    SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

    // Starts a new capture: forgets everything heard so far.
    void begin();
    // Feeds audio; returns the whole transcript so far (the finished stretches of speech
    // and the current guess, joined by spaces). A pause ends a stretch, not the capture.
    std::string feed(std::span<const std::int16_t> samples);
    // The audio has ended: the final transcript of the capture.
    std::string finish();

private:
    struct Impl;
    explicit SpeechRecognizer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessal
