#pragma once

// One headless browser process driven over the DevTools protocol on a pipe (no port):
// commands go out as NUL-terminated JSON on the child's descriptor 3, answers and events
// come back on its descriptor 4 and wait in a queue for the one worker that drives the
// browser. The process runs in a group of its own and is killed with it; it is reaped
// by a thread of its own, never waited for by the caller.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Json.h"
#include "Platform/SafeFile.h"
#include "Platform/Subprocess.h"

namespace tessal {

class TessalDevToolsPipe {
public:
    // Starts `executable` with `arguments` (which must include --remote-debugging-pipe).
    // Throws SubprocessError.
    TessalDevToolsPipe(const std::string& executable, const std::vector<std::string>& arguments);
    // Kills the process group; a thread reaps it.
    ~TessalDevToolsPipe();
    TessalDevToolsPipe(const TessalDevToolsPipe&) = delete;
    TessalDevToolsPipe& operator=(const TessalDevToolsPipe&) = delete;

    // Sends one command; returns its id. Never blocks on the browser for long.
    int send(const std::string& method, const Json& params, const std::optional<std::string>& session = std::nullopt);
    // The next answer or event; none when `deadline` passed or `stop` was requested.
    // Throws TessalDevToolsPipe::Closed once the browser has gone.
    std::optional<Json> next(std::chrono::steady_clock::time_point deadline, const std::stop_token& stop);

    bool isClosed() const;
    pid_t pid() const { return process_ ? process_->pid() : -1; }

    struct Closed {};

private:
    void readLoop();

    std::unique_ptr<Subprocess> process_;
    FileDescriptor commands_;
    FileDescriptor answers_;
    int nextID_ = 0;
    std::mutex sendMutex_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Json> queue_;
    bool closed_ = false;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

}  // namespace tessal
