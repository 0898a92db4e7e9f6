/*
 * Turns a stream of audio samples into a growing transcript by cutting it into stretches of
 * speech, one decoder utterance each. Opening checks the model's files, takes the decoder's
 * factory from the recognition module and hands the decoder to the state that the calls share.
 * Feeding starts an utterance when none is running and refreshes the current guess while speech
 * lasts; a pause or the end of the capture moves the words into the finished text. Beginning anew
 * drops both texts.
 */
#include "Platform/SpeechRecognizer.h"

#include <system_error>
#include <utility>

#include "Platform/EngineModule.h"
#include "Platform/Log.h"
#include "Platform/SpeechRecognitionEngine.h"

namespace tessal {

namespace {

std::filesystem::path acousticModel(const SpeechRecognizer::Options& options) {
    return options.modelDirectory / "en-us";
}
std::filesystem::path languageModel(const SpeechRecognizer::Options& options) {
    return options.modelDirectory / "en-us.lm.bin";
}
std::filesystem::path dictionary(const SpeechRecognizer::Options& options) {
    return options.modelDirectory / "cmudict-en-us.dict";
}

}  // namespace

// The decoder from the recognition module, loaded with the first recogniser.
struct SpeechRecognizer::Impl {
    std::unique_ptr<speech_recognition_engine::Decoder> decoder;
    std::string finished;  // the stretches of speech that have ended
    std::string current;   // the guess for the stretch in progress
    bool inUtterance = false;
    bool heardSpeech = false;

    std::string transcript() const {
        if (finished.empty()) return current;
        if (current.empty()) return finished;
        return finished + " " + current;
    }

    // The utterance ends before the hypothesis is read, so the text kept is the decoder's guess
    // for the whole stretch. With "open the" finished and "door" read, `finished` becomes "open
    // the door"; an empty guess adds nothing, not even a space.
    void closeStretch() {
        if (!inUtterance) return;
        decoder->endUtterance();
        inUtterance = false;
        const std::string text = decoder->hypothesis();
        if (!text.empty()) finished = finished.empty() ? text : finished + " " + text;
        current.clear();
        heardSpeech = false;
    }

    void openStretch() {
        // Feeding calls this for every buffer, so an utterance starts only with the first one
        // after a reset or a pause.
        if (inUtterance) return;
        decoder->startUtterance();
        inUtterance = true;
    }
};

SpeechRecognizer::SpeechRecognizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SpeechRecognizer::~SpeechRecognizer() = default;

bool SpeechRecognizer::modelInstalled(const Options& options) {
    // With an error code the checks do not throw: a path that cannot be examined counts as
    // missing.
    std::error_code error;
    return std::filesystem::is_directory(acousticModel(options), error) &&
           std::filesystem::is_regular_file(dictionary(options), error) &&
           (options.grammar ? std::filesystem::is_regular_file(*options.grammar, error)
                            : std::filesystem::is_regular_file(languageModel(options), error));
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::open(const Options& options) {
    if (!modelInstalled(options)) return nullptr;
    speech_recognition_engine::Open openDecoder = nullptr;
    try {
        openDecoder = engine_module::function<speech_recognition_engine::Open>(speech_recognition_engine::moduleFile,
                                                                               speech_recognition_engine::openFunction);
    } catch (const engine_module::LoadError& error) {
        log::error("speech", error.what());
        return nullptr;
    }
    // Named strings keep the character pointers valid until the decoder's factory returns.
    const std::string hmm = acousticModel(options).string();
    const std::string dict = dictionary(options).string();
    const std::string model = options.grammar ? options.grammar->string() : languageModel(options).string();
    auto impl = std::make_unique<Impl>();
    impl->decoder.reset(openDecoder(hmm.c_str(), dict.c_str(), model.c_str(), options.grammar.has_value()));
    if (!impl->decoder) return nullptr;
    return std::unique_ptr<SpeechRecognizer>(new SpeechRecognizer(std::move(impl)));
}

void SpeechRecognizer::begin() {
    // The utterance is ended without reading its hypothesis, so an abandoned capture leaves no
    // words in the next one.
    if (impl_->inUtterance) {
        impl_->decoder->endUtterance();
        impl_->inUtterance = false;
    }
    impl_->finished.clear();
    impl_->current.clear();
    impl_->heardSpeech = false;
}

std::string SpeechRecognizer::feed(std::span<const std::int16_t> samples) {
    impl_->openStretch();
    impl_->decoder->process(samples.data(), samples.size());
    if (impl_->decoder->inSpeech()) {
        // The hypothesis covers the utterance so far, so it replaces the guess instead of being
        // appended. Silence before the first speech leaves the utterance open.
        impl_->heardSpeech = true;
        impl_->current = impl_->decoder->hypothesis();
    } else if (impl_->heardSpeech) {
        // The stretch ended in a pause: keep its words and listen on.
        impl_->closeStretch();
    }
    return impl_->transcript();
}

std::string SpeechRecognizer::finish() {
    // Calling this again returns the same transcript, since no utterance is left to close.
    impl_->closeStretch();
    return impl_->transcript();
}

}  // namespace tessal
