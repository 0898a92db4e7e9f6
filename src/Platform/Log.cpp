/*
 * Hands each log line to the installed sink, or to syslog when there is none. The three level
 * functions all go through emit, which reads the sink that ScopedSink swaps in and out, under one
 * mutex.
 */
#include "Platform/Log.h"

#include <syslog.h>

#include <mutex>
#include <string>
#include <utility>

#include "Platform/Immortal.h"

namespace tessal::log {
namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Sink& installedSink() {
    static auto& sink = immortal<Sink>();
    return sink;
}

void emit(Level level, int priority, std::string_view category, std::string_view message) {
    // The sink is copied under the lock and called outside it, so a sink that logs itself does not
    // deadlock on the mutex.
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = installedSink();
    }
    if (sink) {
        sink(level, category, message);
        return;
    }
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("ai.tessal.desktop", LOG_PID | LOG_NDELAY, LOG_USER); });
    std::string line;
    line.reserve(category.size() + message.size() + 3);
    line.append("[").append(category).append("] ").append(message);
    // The "%s" keeps a percent sign in the message from being read as a format.
    syslog(priority, "%s", line.c_str());
}

}  // namespace

void info(std::string_view category, std::string_view message) { emit(Level::info, LOG_INFO, category, message); }
void error(std::string_view category, std::string_view message) { emit(Level::error, LOG_ERR, category, message); }
void debug(std::string_view category, std::string_view message) { emit(Level::debug, LOG_DEBUG, category, message); }

ScopedSink::ScopedSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    // Each scope puts back what it found, so nested ones must end in reverse order.
    previous_ = std::exchange(installedSink(), std::move(sink));
}

ScopedSink::~ScopedSink() {
    std::lock_guard lock(sinkMutex());
    installedSink() = std::move(previous_);
}

}  // namespace tessal::log
