#pragma once

// The system log (syslog), one category per area. It records what an
// administrator may need; what the user must see is an Error's message instead, and
// what a test must see goes through a ScopedSink.

#include <functional>
#include <string_view>

namespace tessal::log {

// The system log, subsystem "ai.tessal.desktop", one category per area. Never pass
// a secret.
void info(std::string_view category, std::string_view message);
void error(std::string_view category, std::string_view message);
void debug(std::string_view category, std::string_view message);

enum class Level { debug, info, error };

// Where log lines go instead of the system log while one is installed, so that a test
// can read what a call logged. Runs on the logging thread.
using Sink = std::function<void(Level level, std::string_view category, std::string_view message)>;

// Installs `sink` for its lifetime (one at a time); the previous destination comes back
// when it ends.
class ScopedSink {
public:
    explicit ScopedSink(Sink sink);
    ~ScopedSink();
    ScopedSink(const ScopedSink&) = delete;
    ScopedSink& operator=(const ScopedSink&) = delete;

private:
    Sink previous_;
};

}  // namespace tessal::log
