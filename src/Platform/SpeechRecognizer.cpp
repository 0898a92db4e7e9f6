#include "Platform/SpeechRecognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <system_error>
#include <utility>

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

struct SpeechRecognizer::Impl {
    ps_decoder_t* decoder = nullptr;
    std::string finished;  // the stretches of speech that have ended
    std::string current;   // the guess for the stretch in progress
    bool inUtterance = false;
    bool heardSpeech = false;

    ~Impl() {
        if (decoder) ps_free(decoder);
    }

    std::string transcript() const {
        if (finished.empty()) return current;
        if (current.empty()) return finished;
        return finished + " " + current;
    }

    void closeStretch() {
        if (!inUtterance) return;
        ps_end_utt(decoder);
        inUtterance = false;
        const char* hypothesis = ps_get_hyp(decoder, nullptr);
        const std::string text = hypothesis ? hypothesis : "";
        if (!text.empty()) finished = finished.empty() ? text : finished + " " + text;
        current.clear();
        heardSpeech = false;
    }

    void openStretch() {
        if (inUtterance) return;
        ps_start_utt(decoder);
        inUtterance = true;
    }
};

SpeechRecognizer::SpeechRecognizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SpeechRecognizer::~SpeechRecognizer() = default;

bool SpeechRecognizer::modelInstalled(const Options& options) {
    std::error_code error;
    return std::filesystem::is_directory(acousticModel(options), error) &&
           std::filesystem::is_regular_file(dictionary(options), error) &&
           (options.grammar ? std::filesystem::is_regular_file(*options.grammar, error)
                            : std::filesystem::is_regular_file(languageModel(options), error));
}

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::open(const Options& options) {
    if (!modelInstalled(options)) return nullptr;
    // Recognised words would otherwise reach the decoder's log.
    err_set_logfp(nullptr);
    const std::string hmm = acousticModel(options).string();
    const std::string dict = dictionary(options).string();
    const std::string model = options.grammar ? options.grammar->string() : languageModel(options).string();
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(),
                                   options.grammar ? "-jsgf" : "-lm", model.c_str(), "-logfn", "/dev/null", "-samprate",
                                   "16000", nullptr);
    if (!config) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!impl->decoder) return nullptr;
    return std::unique_ptr<SpeechRecognizer>(new SpeechRecognizer(std::move(impl)));
}

void SpeechRecognizer::begin() {
    if (impl_->inUtterance) {
        ps_end_utt(impl_->decoder);
        impl_->inUtterance = false;
    }
    impl_->finished.clear();
    impl_->current.clear();
    impl_->heardSpeech = false;
}

std::string SpeechRecognizer::feed(std::span<const std::int16_t> samples) {
    impl_->openStretch();
    ps_process_raw(impl_->decoder, samples.data(), samples.size(), FALSE, FALSE);
    const bool inSpeech = ps_get_in_speech(impl_->decoder) != 0;
    if (inSpeech) {
        impl_->heardSpeech = true;
        const char* hypothesis = ps_get_hyp(impl_->decoder, nullptr);
        impl_->current = hypothesis ? hypothesis : "";
    } else if (impl_->heardSpeech) {
        // The stretch ended in a pause: keep its words and listen on.
        impl_->closeStretch();
    }
    return impl_->transcript();
}

std::string SpeechRecognizer::finish() {
    impl_->closeStretch();
    return impl_->transcript();
}

}  // namespace tessal
