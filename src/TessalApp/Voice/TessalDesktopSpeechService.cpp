#include "TessalApp/Voice/TessalDesktopSpeechService.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/EngineModule.h"
#include "Platform/Log.h"
#include "Platform/SpeechSynthesizer.h"
#include "Platform/Text.h"
#include "TessalApp/Voice/TessalAudioEngine.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

namespace {

std::string currentInterfaceLanguage() { return std::string(toRaw(resolved(tessalResourceLanguageSelection()))); }

// Posts `work` to the main thread unless `context` has gone by then.
void postTo(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

}  // namespace

// The devices the service let go of, each stopped: a device may be let go of from one of
// its own signals, so it is deleted once control is back in the event loop, or with the
// service, whichever comes first. A device's destructor may turn the event loop (Qt's
// PulseAudio devices do), in which the service may go: a device leaves the list before
// it is deleted, so that nobody deletes it twice.
struct TessalDesktopSpeechService::Released {
    std::vector<std::shared_ptr<void>> devices;

    void deleteAll() {
        while (!devices.empty()) {
            std::shared_ptr<void> device = std::move(devices.back());
            devices.pop_back();
            device.reset();
        }
    }
};

// The recogniser thread and the holder of the audio it has not read yet. The main
// thread appends and replaces under the lock and never waits for the recogniser.
struct TessalDesktopSpeechService::Recognition {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<std::int16_t>> audio;
    std::optional<Uuid> capture;  // the capture the audio belongs to
    bool closing = false;
    std::thread thread;

    void run(QObject* context, TessalDesktopSpeechService* service, SpeechRecognizer::Options options) {
        std::unique_ptr<SpeechRecognizer> recognizer;
        bool broken = false;
        std::optional<Uuid> decoding;
        std::string last;
        for (;;) {
            std::vector<std::int16_t> chunk;
            Uuid capture;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closing || (this->capture && !audio.empty()); });
                if (closing) return;
                capture = *this->capture;
                chunk = std::move(audio.front());
                audio.pop_front();
            }
            if (!recognizer && !broken) {
                recognizer = SpeechRecognizer::open(options);
                broken = !recognizer;
            }
            if (!recognizer) {
                postTo(context, [service, capture] { service->deliver(capture, {}, false, true); });
                continue;
            }
            if (decoding != capture) {
                recognizer->begin();
                decoding = capture;
                last.clear();
            }
            std::string text = recognizer->feed(chunk);
            if (text == last) continue;
            last = text;
            postTo(context, [service, capture, text = std::move(text)]() mutable {
                service->deliver(capture, std::move(text), false, false);
            });
        }
    }
};

// The synthesis thread and the audio it has produced but the sink has not played.
struct TessalDesktopSpeechService::Synthesis {
    struct Job {
        Uuid utterance;
        std::string text;
        std::string voice;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::optional<Uuid> current;  // the utterance whose audio is wanted
    QByteArray pending;           // produced, not yet played
    qint64 producedBytes = 0;     // of the current utterance, in all
    bool produced = false;        // the current utterance's audio is complete
    bool closing = false;
    std::thread thread;

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closing || !jobs.empty(); });
                if (closing) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                if (current != job.utterance) continue;
            }
            SpeechSynthesizer::synthesize(job.text, job.voice, [this, &job](std::span<const std::int16_t> samples) {
                std::lock_guard lock(mutex);
                if (closing || current != job.utterance) return false;
                pending.append(reinterpret_cast<const char*>(samples.data()),
                               static_cast<qsizetype>(samples.size_bytes()));
                producedBytes += static_cast<qint64>(samples.size_bytes());
                return true;
            });
            std::lock_guard lock(mutex);
            if (current == job.utterance) produced = true;
        }
    }
};

// The thread that loads the audio module and starts espeak-ng, which take long enough
// to stall the window when the main thread waits for them.
struct TessalDesktopSpeechService::Loading {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool closing = false;
    std::thread thread;

    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return closing || !jobs.empty(); });
                if (closing) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};

TessalDesktopSpeechService::TessalDesktopSpeechService(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      loading_(std::make_shared<Loading>()),
      released_(std::make_shared<Released>()),
      recognition_(std::make_shared<Recognition>()),
      synthesis_(std::make_shared<Synthesis>()) {
    if (!options_.language) options_.language = [] { return currentInterfaceLanguage(); };
    recognition_->thread = std::thread([recognition = recognition_.get(), this, recognizer = options_.recognizer] {
        recognition->run(this, this, recognizer);
    });
    synthesis_->thread = std::thread([synthesis = synthesis_.get()] { synthesis->run(); });
    loading_->thread = std::thread([loading = loading_.get()] { loading->run(); });
}

TessalDesktopSpeechService::~TessalDesktopSpeechService() {
    {
        std::lock_guard lock(recognition_->mutex);
        recognition_->closing = true;
    }
    recognition_->wake.notify_all();
    {
        std::lock_guard lock(synthesis_->mutex);
        synthesis_->closing = true;
    }
    synthesis_->wake.notify_all();
    {
        std::lock_guard lock(loading_->mutex);
        loading_->closing = true;
    }
    loading_->wake.notify_all();
    recognition_->thread.join();
    synthesis_->thread.join();
    loading_->thread.join();
    // Nothing posted to the service runs once it is going: a device's destructor may turn
    // the event loop (Qt's PulseAudio devices do), and the QObject base would be all that
    // is left of the service by then.
    QCoreApplication::removePostedEvents(this);
    stopListening();
    stopSpeaking();
    released_->deleteAll();
    QCoreApplication::removePostedEvents(this);
}

void TessalDesktopSpeechService::letGo(std::shared_ptr<void> device) {
    released_->devices.push_back(std::move(device));
    // Not through the service, which may be gone by then, or go while a device is deleted.
    QTimer::singleShot(0, [released = std::weak_ptr(released_)] {
        if (const auto devices = released.lock()) devices->deleteAll();
    });
}

std::vector<TessalVoiceOption> TessalDesktopSpeechService::voices() {
    std::vector<TessalVoiceOption> options;
    for (auto& voice : SpeechSynthesizer::voices())
        options.push_back({std::move(voice.identifier), std::move(voice.name), std::move(voice.language)});
    sortVoiceOptions(options);
    return options;
}

void TessalDesktopSpeechService::withAudio(bool speech, std::function<void()> then) {
    if (audioLoaded_ && (!speech || sampleRate_ > 0)) return then();
    {
        std::lock_guard lock(loading_->mutex);
        loading_->jobs.push_back([this, speech, given = bool(options_.engine), then = std::move(then)]() mutable {
            audio_engine::Start start = nullptr;
            try {
                if (!given)
                    start = engine_module::function<audio_engine::Start>(audio_engine::moduleFile,
                                                                         audio_engine::startFunction);
            } catch (const engine_module::LoadError& error) {
                log::error("voice", error.what());
            }
            const int rate = speech ? SpeechSynthesizer::sampleRate() : 0;
            postTo(this, [this, start, rate, then = std::move(then)] {
                if (!audioLoaded_) {
                    audio_ = options_.engine ? options_.engine() : start ? start() : nullptr;
                    audioLoaded_ = true;
                }
                if (rate > 0) sampleRate_ = rate;
                then();
            });
        });
    }
    loading_->wake.notify_one();
}

void TessalDesktopSpeechService::refuseStart(const Uuid& capture, const StartHandler& started,
                                             TessalSpeechError error) {
    if (listeningID_ == capture) stopListening();
    postTo(this, [started, message = description(error)] { started(message); });
}

void TessalDesktopSpeechService::startListening(UpdateHandler onUpdate, FailureHandler onFailure,
                                                StartHandler started) {
    stopListening();
    stopSpeaking();
    const Uuid capture = Uuid::random();
    listeningID_ = capture;
    if (options_.language() != "en") return refuseStart(capture, started, TessalSpeechError::onDeviceUnavailable);
    if (!SpeechRecognizer::modelInstalled(options_.recognizer))
        return refuseStart(capture, started, TessalSpeechError::recognitionUnavailable);
    withAudio(false, [this, capture, onUpdate = std::move(onUpdate), onFailure = std::move(onFailure),
                      started = std::move(started)]() mutable {
        beginCapture(capture, std::move(onUpdate), std::move(onFailure), std::move(started));
    });
}

void TessalDesktopSpeechService::beginCapture(const Uuid& capture, UpdateHandler onUpdate, FailureHandler onFailure,
                                              StartHandler started) {
    // A stop or another start came first.
    if (listeningID_ != capture) return;
    if (!audio_ || !audio_->hasInput()) return refuseStart(capture, started, TessalSpeechError::microphoneUnavailable);

    onUpdate_ = std::move(onUpdate);
    onFailure_ = std::move(onFailure);
    {
        std::lock_guard lock(recognition_->mutex);
        recognition_->audio.clear();
        recognition_->capture = capture;
    }
    capture_ = audio_->capture(
        16000, 16000 * 2 / 10, [this](std::vector<std::int16_t> samples) { readAudio(std::move(samples)); },
        [this, capture] {
            if (listeningID_ != capture) return;
            auto failure = onFailure_;
            stopListening();
            if (failure) failure(recognitionFailedText());
        });
    if (!capture_ || !capture_->isRunning())
        return refuseStart(capture, started, TessalSpeechError::microphoneUnavailable);
    postTo(this, [this, capture, started] {
        if (listeningID_ == capture) started(std::nullopt);
    });
}

void TessalDesktopSpeechService::readAudio(std::vector<std::int16_t> samples) {
    if (!listeningID_) return;
    {
        std::lock_guard lock(recognition_->mutex);
        if (recognition_->capture != listeningID_) return;
        recognition_->audio.push_back(std::move(samples));
    }
    recognition_->wake.notify_one();
}

void TessalDesktopSpeechService::deliver(const Uuid& capture, std::string text, bool final, bool failed) {
    if (listeningID_ != capture) return;
    if (failed) {
        auto failure = onFailure_;
        stopListening();
        if (failure) failure(recognitionFailedText());
        return;
    }
    auto update = onUpdate_;
    if (final) stopListening();
    if (update && (final || !text.empty())) update(text, final);
}

void TessalDesktopSpeechService::stopListening() {
    listeningID_.reset();
    if (capture_) {
        capture_->stop();
        letGo(std::move(capture_));
    }
    {
        std::lock_guard lock(recognition_->mutex);
        recognition_->capture.reset();
        recognition_->audio.clear();
    }
    onUpdate_ = nullptr;
    onFailure_ = nullptr;
}

void TessalDesktopSpeechService::speak(const std::string& text, const std::string& voiceID,
                                       std::function<void()> onFinished) {
    stopListening();
    stopSpeaking();
    if (text::trimmed(text).empty()) {
        // Nothing to play: a live loop goes on at once.
        if (onFinished) onFinished();
        return;
    }
    const Uuid utterance = Uuid::random();
    utteranceID_ = utterance;
    speechCompletion_ = std::move(onFinished);
    withAudio(true, [this, utterance, text, voiceID] { beginSpeech(utterance, text, voiceID); });
}

void TessalDesktopSpeechService::beginSpeech(const Uuid& utterance, const std::string& text,
                                             const std::string& voiceID) {
    if (utteranceID_ != utterance) return;
    // Nowhere to play it, or no voice to speak it: the utterance is over.
    if (!audio_ || !audio_->hasOutput() || sampleRate_ <= 0) return completeSpeech(utterance);
    const int rate = sampleRate_;
    {
        std::lock_guard lock(synthesis_->mutex);
        synthesis_->current = utterance;
        synthesis_->pending.clear();
        synthesis_->producedBytes = 0;
        synthesis_->produced = false;
        synthesis_->jobs.push_back({utterance, text, voiceID});
    }
    synthesis_->wake.notify_one();
    // The device pulls what the synthesis thread has produced so far.
    playback_ = audio_->play(rate, [synthesis = synthesis_](char* data, long long maxSize) -> long long {
        std::lock_guard lock(synthesis->mutex);
        const qint64 count = std::min<qint64>(maxSize, synthesis->pending.size()) & ~qint64(1);
        if (count <= 0) return 0;
        std::memcpy(data, synthesis->pending.constData(), static_cast<std::size_t>(count));
        synthesis->pending.remove(0, count);
        return count;
    });
    // The utterance ends when its audio is complete and played; the device's idle state
    // alone may be a gap while synthesis catches up.
    playbackPoll_ = new QTimer(this);
    playbackPoll_->setInterval(40);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(playbackPoll_, &QTimer::timeout, this, [this, utterance, rate, clock] {
        if (utteranceID_ != utterance || !playback_) return;
        bool waiting = false;
        bool drained = false;
        qint64 producedBytes = 0;
        {
            std::lock_guard lock(synthesis_->mutex);
            waiting = !synthesis_->pending.isEmpty();
            drained = synthesis_->produced && !waiting;
            producedBytes = synthesis_->producedBytes;
        }
        using State = audio_engine::Playback::State;
        const State state = playback_->state();
        // A pulling device that found nothing to read goes idle and reads again only when
        // told: the synthesis thread is usually still starting when the device is.
        if (waiting && state == State::idle) playback_->audioAvailable();
        // A stopped device plays nothing more, whatever is left.
        if (state == State::stopped) return completeSpeech(utterance);
        // Played through: the device went idle, or has played as long as the audio lasts
        // (in pull mode it may stay active on an empty source).
        const qint64 duration = producedBytes * 1'000'000 / (2 * rate);
        // A device that never reports the end still lets the conversation go on a second
        // after the audio's length.
        if (drained && (state == State::idle || playback_->processedMicroseconds() >= duration ||
                        clock->elapsed() * 1000 >= duration + 1'000'000))
            completeSpeech(utterance);
    });
    playbackPoll_->start();
}

void TessalDesktopSpeechService::endPlayback() {
    if (playback_) {
        playback_->stop();
        letGo(std::move(playback_));
    }
    if (playbackPoll_) {
        // Possibly from its own timeout.
        playbackPoll_->stop();
        playbackPoll_->deleteLater();
        playbackPoll_ = nullptr;
    }
}

void TessalDesktopSpeechService::completeSpeech(const Uuid& utterance) {
    if (utteranceID_ != utterance) return;
    utteranceID_.reset();
    auto completion = std::move(speechCompletion_);
    speechCompletion_ = nullptr;
    endPlayback();
    if (completion) completion();
}

void TessalDesktopSpeechService::stopSpeaking() {
    utteranceID_.reset();
    speechCompletion_ = nullptr;
    {
        std::lock_guard lock(synthesis_->mutex);
        synthesis_->current.reset();
        synthesis_->jobs.clear();
        synthesis_->pending.clear();
    }
    endPlayback();
}

std::unique_ptr<TessalVoiceModel> makeDesktopVoiceModel(std::shared_ptr<UserDefaults> defaults) {
    auto service = std::make_shared<TessalDesktopSpeechService>();
    return std::make_unique<TessalVoiceModel>(
        TessalVoiceModel::Collaborators{std::move(service), std::move(defaults), nullptr});
}

}  // namespace tessal
