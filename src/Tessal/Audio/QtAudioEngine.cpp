// The audio module (libtessal_audio.so) over Qt Multimedia: TessalApp/Voice/TessalAudioEngine.h.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <cstring>

#include "TessalApp/Voice/TessalAudioEngine.h"

namespace tessal::audio_engine {
namespace {

// Capture and playback share this format: mono, two bytes a sample, so 16000 Hz makes 32000 bytes
// a second. The copying in capture() relies on the two bytes.
QAudioFormat pcmFormat(int sampleRate) {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// Its handlers go first: stopping a device emits its signals.
template <typename Device>
void halt(Device& device) {
    // Drops every connection from the device's own signals, those made by others through device()
    // included. A deliberate stop therefore never reaches the `broken` callback.
    device.disconnect();
    device.stop();
}

class QtCapture final : public Capture {
public:
    explicit QtCapture(std::unique_ptr<QAudioSource> source) : source_(std::move(source)) {}
    ~QtCapture() override { halt(*source_); }

    // Set once, after a start that succeeded. A capture whose start failed is still handed out,
    // with false here.
    bool isRunning() const override { return running_; }
    void stop() override { halt(*source_); }
    QObject* device() const override { return source_.get(); }
    void setRunning() { running_ = true; }

private:
    std::unique_ptr<QAudioSource> source_;
    bool running_ = false;
};

// The sink's pull side.
class PcmFeed final : public QIODevice {
public:
    PcmFeed(std::function<long long(char*, long long)> read, QObject* parent)
        : QIODevice(parent), read_(std::move(read)) {
        // QIODevice refuses reads until it is open, so the feed is ready before the sink gets it.
        open(QIODevice::ReadOnly);
    }
    // A stream with no size and no seeking, as the samples are made on demand.
    bool isSequential() const override { return true; }

protected:
    // The callback's count goes to Qt unchanged, so it must follow QIODevice's rules: at most
    // maxSize bytes, 0 for nothing at present, -1 for the end or an error.
    qint64 readData(char* data, qint64 maxSize) override { return read_(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::function<long long(char*, long long)> read_;
};

class QtPlayback final : public Playback {
public:
    QtPlayback(std::unique_ptr<QAudioSink> sink, PcmFeed* feed) : sink_(std::move(sink)), feed_(feed) {}
    ~QtPlayback() override { halt(*sink_); }

    void stop() override { halt(*sink_); }
    QObject* device() const override { return sink_.get(); }

    State state() const override {
        switch (sink_->state()) {
            case QAudio::IdleState:
                return State::idle;
            case QAudio::StoppedState:
                return State::stopped;
            // Takes in the suspended state too, which callers thus see as active.
            default:
                return State::active;
        }
    }
    long long processedMicroseconds() const override { return sink_->processedUSecs(); }
    // Raises the feed's own signal on its behalf, since the feed cannot know when the callback has
    // new samples.
    void audioAvailable() override { emit feed_->readyRead(); }

private:
    std::unique_ptr<QAudioSink> sink_;
    // Valid as long as sink_ lives; deleting it here as well would free it twice.
    PcmFeed* feed_;  // the sink's child
};

class QtAudioEngine final : public Engine {
public:
    bool hasInput() override {
        return !QMediaDevices::defaultAudioInput().isNull() && !QMediaDevices::audioInputs().isEmpty();
    }
    bool hasOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }

    std::unique_ptr<Capture> capture(int sampleRate, int bufferBytes,
                                     std::function<void(std::vector<std::int16_t>)> samples,
                                     std::function<void()> broken) override {
        // PulseAudio converts the device's own format to this one.
        auto* source = new QAudioSource(QMediaDevices::defaultAudioInput(), pcmFormat(sampleRate));
        auto capture = std::make_unique<QtCapture>(std::unique_ptr<QAudioSource>(source));
        // Must come before start(), which is when the size takes effect.
        source->setBufferSize(bufferBytes);
        QIODevice* device = source->start();
        // A failed start gives a capture that is not running rather than null, and neither
        // callback is connected.
        if (!device || source->error() != QAudio::NoError) return capture;
        capture->setRunning();
        // The source is the context object, so the connection ends with it and the captured device
        // pointer is not used after its owner is gone.
        QObject::connect(device, &QIODevice::readyRead, source, [device, samples = std::move(samples)] {
            const QByteArray bytes = device->readAll();
            if (bytes.size() < 2) return;
            // Whole samples only: 7 bytes give 3 samples and the odd byte is dropped.
            std::vector<std::int16_t> read(static_cast<std::size_t>(bytes.size() / 2));
            std::memcpy(read.data(), bytes.constData(), read.size() * 2);
            samples(std::move(read));
        });
        QObject::connect(source, &QAudioSource::stateChanged, source,
                         [source, broken = std::move(broken)](QAudio::State state) {
                             // The error tells a failure from an ordinary stop. Failures during
                             // start() came before this connection and show only in isRunning().
                             if (state == QAudio::StoppedState && source->error() != QAudio::NoError) broken();
                         });
        return capture;
    }

    std::unique_ptr<Playback> play(int sampleRate, std::function<long long(char*, long long)> read) override {
        auto sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), pcmFormat(sampleRate));
        // As the sink's child the feed lives exactly as long as the sink needs it. Moving the
        // unique_ptr below leaves the sink at its address, so the parent link holds.
        auto* feed = new PcmFeed(std::move(read), sink.get());
        sink->start(feed);
        return std::make_unique<QtPlayback>(std::move(sink), feed);
    }
};

}  // namespace
}  // namespace tessal::audio_engine

// Exported under a plain C name, so it can be looked up in the library. The engine is made on the
// first call, is the same for every caller and is never deleted, so callers must not delete it.
extern "C" tessal::audio_engine::Engine* tessal_audio_start() {
    static auto* const engine = new tessal::audio_engine::QtAudioEngine;
    return engine;
}
