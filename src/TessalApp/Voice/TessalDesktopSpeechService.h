#pragma once

// The speech service on this system: pocketsphinx recognises the default input device
// (English only) and espeak-ng speaks through the default output device, all on this
// computer. Audio moves through QAudioSource and QAudioSink on the main thread; the
// recogniser and the synthesiser each run on one thread of the service. Tests that
// need no audio hand the voice model a fake TessalSpeechService instead.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/SpeechRecognizer.h"
#include "Platform/Uuid.h"
#include "TessalApp/Voice/TessalSpeechService.h"

class QAudioSource;
class QAudioSink;
class QIODevice;

namespace tessal {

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
    void readAudio();
    void deliver(const Uuid& capture, std::string text, bool final, bool failed);
    void completeSpeech(const Uuid& utterance);

    Options options_;
    std::optional<Uuid> listeningID_;
    QAudioSource* source_ = nullptr;
    QIODevice* sourceDevice_ = nullptr;
    UpdateHandler onUpdate_;
    FailureHandler onFailure_;
    std::shared_ptr<Recognition> recognition_;

    std::optional<Uuid> utteranceID_;
    std::function<void()> speechCompletion_;
    QAudioSink* sink_ = nullptr;
    std::shared_ptr<Synthesis> synthesis_;
};

// The voice model the application uses: over this service, saving its choice in
// `defaults`.
std::unique_ptr<TessalVoiceModel> makeDesktopVoiceModel(std::shared_ptr<UserDefaults> defaults);

}  // namespace tessal
