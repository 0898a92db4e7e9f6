// The speech recognition module (libtessal_speech_recognition.so) over pocketsphinx:
// Platform/SpeechRecognitionEngine.h.

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "Platform/SpeechRecognitionEngine.h"

namespace tessal::speech_recognition_engine {
namespace {

// Owns the decoder it is given and frees it in the destructor. Audio goes to process between
// startUtterance and endUtterance, in as many blocks as needed.
class PocketsphinxDecoder final : public Decoder {
public:
    explicit PocketsphinxDecoder(ps_decoder_t* decoder) : decoder_(decoder) {}
    ~PocketsphinxDecoder() override { ps_free(decoder_); }

    void startUtterance() override { ps_start_utt(decoder_); }
    void endUtterance() override { ps_end_utt(decoder_); }
    void process(const std::int16_t* samples, std::size_t count) override {
        // `count` is in samples, not bytes. The two FALSE arguments ask for the search to run at
        // once and say that the block is not the whole utterance.
        ps_process_raw(decoder_, samples, count, FALSE, FALSE);
    }
    bool inSpeech() override { return ps_get_in_speech(decoder_) != 0; }
    std::string hypothesis() override {
        // The text belongs to the decoder, so it is copied; a null result, when there is no
        // hypothesis yet, becomes the empty string.
        const char* text = ps_get_hyp(decoder_, nullptr);
        return text ? text : "";
    }

private:
    ps_decoder_t* decoder_;
};

}  // namespace
}  // namespace tessal::speech_recognition_engine

extern "C" tessal::speech_recognition_engine::Decoder* tessal_speech_recognition_open(const char* acousticModel,
                                                                                      const char* dictionary,
                                                                                      const char* languageModel,
                                                                                      bool grammar) {
    // Recognised words would otherwise reach the decoder's log.
    err_set_logfp(nullptr);
    // `grammar` decides how the path in `languageModel` is read: as a JSGF grammar or as a
    // statistical language model. The decoder expects 16,000 samples a second, so callers of
    // process must supply that rate.
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acousticModel, "-dict", dictionary, grammar ? "-jsgf" : "-lm",
                    languageModel, "-logfn", "/dev/null", "-samprate", "16000", nullptr);
    if (!config) return nullptr;
    ps_decoder_t* decoder = ps_init(config);
    // ps_init keeps a reference of its own, so this one is released whether or not it succeeded.
    cmd_ln_free_r(config);
    if (!decoder) return nullptr;
    return new tessal::speech_recognition_engine::PocketsphinxDecoder(decoder);
}
