#include "TessalApp/Voice/TessalDesktopSpeechService.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/SpeechSynthesizer.h"
#include "Platform/Text.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {

namespace {

QAudioFormat pcmFormat(int sampleRate) {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

std::string currentInterfaceLanguage() { return std::string(toRaw(resolved(tessalResourceLanguageSelection()))); }

// Posts `work` to the main thread unless `context` has gone by then.
void postTo(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

}  // namespace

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

namespace {

// The sink's pull side: hands out what the synthesis thread has produced so far.
class PcmFeed final : public QIODevice {
public:
    explicit PcmFeed(std::shared_ptr<void> keep, std::mutex& mutex, QByteArray& pending, QObject* parent)
        : QIODevice(parent), keep_(std::move(keep)), mutex_(mutex), pending_(pending) {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        std::lock_guard lock(mutex_);
        const qint64 count = std::min<qint64>(maxSize, pending_.size()) & ~qint64(1);
        if (count <= 0) return 0;
        std::memcpy(data, pending_.constData(), static_cast<std::size_t>(count));
        pending_.remove(0, count);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<void> keep_;
    std::mutex& mutex_;
    QByteArray& pending_;
};

}  // namespace

TessalDesktopSpeechService::TessalDesktopSpeechService(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      recognition_(std::make_shared<Recognition>()),
      synthesis_(std::make_shared<Synthesis>()) {
    if (!options_.language) options_.language = [] { return currentInterfaceLanguage(); };
    recognition_->thread = std::thread([recognition = recognition_.get(), this, recognizer = options_.recognizer] {
        recognition->run(this, this, recognizer);
    });
    synthesis_->thread = std::thread([synthesis = synthesis_.get()] { synthesis->run(); });
}

TessalDesktopSpeechService::~TessalDesktopSpeechService() {
    stopListening();
    stopSpeaking();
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
    recognition_->thread.join();
    synthesis_->thread.join();
}

std::vector<TessalVoiceOption> TessalDesktopSpeechService::voices() {
    std::vector<TessalVoiceOption> options;
    for (auto& voice : SpeechSynthesizer::voices())
        options.push_back({std::move(voice.identifier), std::move(voice.name), std::move(voice.language)});
    sortVoiceOptions(options);
    return options;
}

void TessalDesktopSpeechService::startListening(UpdateHandler onUpdate, FailureHandler onFailure,
                                                StartHandler started) {
    stopListening();
    stopSpeaking();
    const Uuid capture = Uuid::random();
    listeningID_ = capture;
    auto fail = [this, capture, started](TessalSpeechError error) {
        if (listeningID_ == capture) stopListening();
        postTo(this, [started, message = description(error)] { started(message); });
    };
    if (options_.language() != "en") return fail(TessalSpeechError::onDeviceUnavailable);
    if (!SpeechRecognizer::modelInstalled(options_.recognizer)) return fail(TessalSpeechError::recognitionUnavailable);
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || QMediaDevices::audioInputs().isEmpty())
        return fail(TessalSpeechError::microphoneUnavailable);

    onUpdate_ = std::move(onUpdate);
    onFailure_ = std::move(onFailure);
    {
        std::lock_guard lock(recognition_->mutex);
        recognition_->audio.clear();
        recognition_->capture = capture;
    }
    // PulseAudio converts the device's own format to this one.
    source_ = new QAudioSource(device, pcmFormat(16000), this);
    source_->setBufferSize(16000 * 2 / 10);
    sourceDevice_ = source_->start();
    if (!sourceDevice_ || source_->error() != QAudio::NoError) return fail(TessalSpeechError::microphoneUnavailable);
    connect(sourceDevice_, &QIODevice::readyRead, this, &TessalDesktopSpeechService::readAudio);
    connect(source_, &QAudioSource::stateChanged, this, [this, capture](QAudio::State state) {
        if (listeningID_ != capture || state != QAudio::StoppedState || !source_ || source_->error() == QAudio::NoError)
            return;
        auto failure = onFailure_;
        stopListening();
        if (failure) failure(recognitionFailedText());
    });
    postTo(this, [this, capture, started] {
        if (listeningID_ == capture) started(std::nullopt);
    });
}

void TessalDesktopSpeechService::readAudio() {
    if (!sourceDevice_ || !listeningID_) return;
    const QByteArray bytes = sourceDevice_->readAll();
    if (bytes.size() < 2) return;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes.size() / 2));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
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
    if (source_) {
        source_->disconnect(this);
        if (sourceDevice_) sourceDevice_->disconnect(this);
        source_->stop();
        source_->deleteLater();
        source_ = nullptr;
        sourceDevice_ = nullptr;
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
    if (text::trimmed(text).empty() || QMediaDevices::audioOutputs().isEmpty()) {
        // Nothing to play, or nowhere to play it: a live loop goes on at once.
        if (onFinished) onFinished();
        return;
    }
    const int rate = SpeechSynthesizer::sampleRate();
    if (rate <= 0) {
        if (onFinished) onFinished();
        return;
    }
    const Uuid utterance = Uuid::random();
    utteranceID_ = utterance;
    speechCompletion_ = std::move(onFinished);
    {
        std::lock_guard lock(synthesis_->mutex);
        synthesis_->current = utterance;
        synthesis_->pending.clear();
        synthesis_->producedBytes = 0;
        synthesis_->produced = false;
        synthesis_->jobs.push_back({utterance, text, voiceID});
    }
    synthesis_->wake.notify_one();
    sink_ = new QAudioSink(QMediaDevices::defaultAudioOutput(), pcmFormat(rate), this);
    auto* feed = new PcmFeed(synthesis_, synthesis_->mutex, synthesis_->pending, sink_);
    sink_->start(feed);
    // The utterance ends when its audio is complete and played; the sink's idle state
    // alone may be a gap while synthesis catches up.
    auto* poll = new QTimer(sink_);
    poll->setInterval(40);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(poll, &QTimer::timeout, this, [this, utterance, rate, clock, feed = QPointer<PcmFeed>(feed)] {
        if (utteranceID_ != utterance || !sink_) return;
        bool waiting = false;
        bool drained = false;
        qint64 producedBytes = 0;
        {
            std::lock_guard lock(synthesis_->mutex);
            waiting = !synthesis_->pending.isEmpty();
            drained = synthesis_->produced && !waiting;
            producedBytes = synthesis_->producedBytes;
        }
        // A pulling sink that found nothing to read goes idle and reads again only on
        // readyRead: the synthesis thread is usually still starting when the sink is.
        if (waiting && feed && sink_->state() == QAudio::IdleState) emit feed->readyRead();
        // A stopped sink plays nothing more, whatever is left.
        if (sink_->state() == QAudio::StoppedState) return completeSpeech(utterance);
        // Played through: the sink went idle, or has played as long as the audio lasts
        // (in pull mode the sink may stay active on an empty source).
        const qint64 duration = producedBytes * 1'000'000 / (2 * rate);
        // A sink that never reports the end still lets the conversation go on a second
        // after the audio's length.
        if (drained && (sink_->state() == QAudio::IdleState || sink_->processedUSecs() >= duration ||
                        clock->elapsed() * 1000 >= duration + 1'000'000))
            completeSpeech(utterance);
    });
    poll->start();
}

void TessalDesktopSpeechService::completeSpeech(const Uuid& utterance) {
    if (utteranceID_ != utterance) return;
    utteranceID_.reset();
    auto completion = std::move(speechCompletion_);
    speechCompletion_ = nullptr;
    if (sink_) {
        sink_->stop();
        sink_->deleteLater();
        sink_ = nullptr;
    }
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
    if (sink_) {
        sink_->stop();
        sink_->deleteLater();
        sink_ = nullptr;
    }
}

std::unique_ptr<TessalVoiceModel> makeDesktopVoiceModel(std::shared_ptr<UserDefaults> defaults) {
    auto service = std::make_shared<TessalDesktopSpeechService>();
    return std::make_unique<TessalVoiceModel>(std::move(service), std::move(defaults), nullptr);
}

}  // namespace tessal
