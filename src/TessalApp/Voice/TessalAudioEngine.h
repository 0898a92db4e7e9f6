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

// A running capture of the default input; stops when destroyed.
class Capture {
public:
    virtual ~Capture() = default;
};

// A running playback on the default output; stops when destroyed.
class Playback {
public:
    enum class State { active, idle, stopped };
    virtual ~Playback() = default;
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
    // error. The device is a child of `owner`; once the capture goes it is stopped, and
    // deleted when control is back in the event loop (or by `owner`). Null when it does not
    // start.
    virtual std::unique_ptr<Capture> capture(QObject* owner, int sampleRate, int bufferBytes,
                                             std::function<void(std::vector<std::int16_t>)> samples,
                                             std::function<void()> broken) = 0;
    // Plays 16-bit mono PCM at `sampleRate` on the default output, pulled through `read`
    // (fills at most `size` bytes at `data`, returns how many). The device is a child of
    // `owner`; once the playback goes it is stopped, and deleted when control is back in the
    // event loop (or by `owner`).
    virtual std::unique_ptr<Playback> play(QObject* owner, int sampleRate,
                                           std::function<long long(char* data, long long size)> read) = 0;
};

// The process's one engine, never freed.
using Start = Engine* (*)();

}  // namespace tessal::audio_engine
