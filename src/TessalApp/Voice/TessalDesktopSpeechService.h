#pragma once

// The speech service on this system: pocketsphinx recognises the default input device
// (English only) and espeak-ng speaks through the default output device, all on this
// computer. Audio moves through the audio module (TessalAudioEngine.h) on the main
// thread; the recogniser and the synthesiser each run on one thread of the service, and
// a third loads the audio module and espeak-ng before the first capture or utterance
// that needs them, so the main thread never waits for a library. Tests that need no
// audio hand the voice model a fake TessalSpeechService instead.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/SpeechRecognizer.h"
#include "Platform/Uuid.h"
#include "TessalApp/Voice/TessalSpeechService.h"

class QTimer;

namespace tessal {

namespace audio_engine {
class Engine;
class Capture;
class Playback;
}  // namespace audio_engine

class TessalVoiceModel;
class UserDefaults;

class TessalDesktopSpeechService final : public QObject, public TessalSpeechService {
    Q_OBJECT
public:
    struct Options {
        SpeechRecognizer::Options recognizer;
        // The language recognition follows ("en", "tr", "uk"); the interface language
        // when not given.
        std::function<std::string()> language;
        // The microphone and the speaker; the audio module's when not given.
        std::function<audio_engine::Engine*()> engine;
    };

    explicit TessalDesktopSpeechService(Options options = {}, QObject* parent = nullptr);
    ~TessalDesktopSpeechService() override;

    std::vector<TessalVoiceOption> voices() override;
    void startListening(UpdateHandler onUpdate, FailureHandler onFailure, StartHandler started) override;
    void stopListening() override;
    void speak(const std::string& text, const std::string& voiceID, std::function<void()> onFinished) override;
    void stopSpeaking() override;

private:
    struct Recognition;
    struct Synthesis;
    struct Loading;
    struct Released;
    // Runs `then` once the audio module (and espeak-ng when `speech`) has been loaded, on
    // the loading thread if need be; audio_ is null when the module could not be.
    void withAudio(bool speech, std::function<void()> then);
    void beginCapture(const Uuid& capture, UpdateHandler onUpdate, FailureHandler onFailure, StartHandler started);
    void beginSpeech(const Uuid& utterance, const std::string& text, const std::string& voiceID);
    void refuseStart(const Uuid& capture, const StartHandler& started, TessalSpeechError error);
    void readAudio(std::vector<std::int16_t> samples);
    void deliver(const Uuid& capture, std::string text, bool final, bool failed);
    void completeSpeech(const Uuid& utterance);
    void endPlayback();
    // Stopped devices are deleted once control is back in the event loop, or with the service.
    void letGo(std::shared_ptr<void> device);

    Options options_;
    audio_engine::Engine* audio_ = nullptr;
    bool audioLoaded_ = false;
    int sampleRate_ = 0;  // of synthesis, once espeak-ng has started
    std::shared_ptr<Loading> loading_;
    std::shared_ptr<Released> released_;

    std::optional<Uuid> listeningID_;
    std::unique_ptr<audio_engine::Capture> capture_;
    UpdateHandler onUpdate_;
    FailureHandler onFailure_;
    std::shared_ptr<Recognition> recognition_;

    std::optional<Uuid> utteranceID_;
    std::function<void()> speechCompletion_;
    std::unique_ptr<audio_engine::Playback> playback_;
    QTimer* playbackPoll_ = nullptr;
    std::shared_ptr<Synthesis> synthesis_;
};

// The voice model the application uses: over this service, saving its choice in
// `defaults`.
std::unique_ptr<TessalVoiceModel> makeDesktopVoiceModel(std::shared_ptr<UserDefaults> defaults);

}  // namespace tessal
