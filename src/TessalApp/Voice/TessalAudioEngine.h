#pragma once

// The microphone and the speaker behind TessalDesktopSpeechService, as the module
// libtessal_audio.so makes them (over Qt Multimedia); see Platform/EngineModule.h. The
// module is loaded with the first capture or utterance, so that the application starts
// without Qt Multimedia and the media backends it brings. Main thread only; every
// handler runs on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace tessal::audio_engine {

inline constexpr const char* moduleFile = "libtessal_audio.so";
inline constexpr const char* startFunction = "tessal_audio_start";

// A capture of the default input, which owns its device: it stops when destroyed.
class Capture {
public:
    virtual ~Capture() = default;
    // Whether the device started.
    virtual bool isRunning() const = 0;
    // Stops the device and its handlers; also from one of the device's own signals, where
    // destroying the capture is not safe.
    virtual void stop() = 0;
    // The Qt device, for those who watch its signals.
    virtual QObject* device() const = 0;
};

// A playback on the default output, which owns its device: it stops when destroyed.
class Playback {
public:
    enum class State { active, idle, stopped };
    virtual ~Playback() = default;
    // As Capture's.
    virtual void stop() = 0;
    virtual QObject* device() const = 0;
    virtual State state() const = 0;
    // Of the audio handed to the device so far.
    virtual long long processedMicroseconds() const = 0;
    // An idle device reads again only when told that there is audio.
    virtual void audioAvailable() = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual bool hasInput() = 0;
    virtual bool hasOutput() = 0;
    // Captures 16-bit mono PCM at `sampleRate` from the default input, in reads of about
    // `bufferBytes`: each goes to `samples`; `broken` runs once if the device stops with an
    // error. The device has no parent: the capture deletes it (a device's destructor may
    // turn the event loop, as Qt's PulseAudio devices do).
    virtual std::unique_ptr<Capture> capture(int sampleRate, int bufferBytes,
                                             std::function<void(std::vector<std::int16_t>)> samples,
                                             std::function<void()> broken) = 0;
    // Plays 16-bit mono PCM at `sampleRate` on the default output, pulled through `read`
    // (fills at most `size` bytes at `data`, returns how many); the playback owns the
    // device as a capture does.
    virtual std::unique_ptr<Playback> play(int sampleRate,
                                           std::function<long long(char* data, long long size)> read) = 0;
};

// The process's one engine, never freed.
using Start = Engine* (*)();

}  // namespace tessal::audio_engine
