/*
 * Commands are written on the calling thread under one mutex, while a reader thread splits the
 * child's output at NUL bytes and queues each parsed message under another for next(). When the
 * reader's loop ends, it kills the process and sets closed_. Answers are not matched to commands
 * here: send() returns the id, and the caller looks for it in the messages it takes.
 */
#include "TessalApp/Browser/TessalDevToolsPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

namespace tessal {
namespace {

// One protocol message may carry a page's text or a screenshot, never more than this.
constexpr std::size_t kMessageLimit = 64u << 20;

}  // namespace

TessalDevToolsPipe::TessalDevToolsPipe(const std::string& executable, const std::vector<std::string>& arguments) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) throw SubprocessError(SubprocessError::Kind::pipeFailed, errno, "pipe");
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw SubprocessError(SubprocessError::Kind::pipeFailed, errno, "pipe");
    }
    // Owned by locals, the child's ends close in this process when the constructor is left. If
    // childWrites stayed open here, the reader would see no end of file when the browser exits.
    FileDescriptor childReads(toChild[0]), childWrites(fromChild[1]);
    commands_ = FileDescriptor(toChild[1]);
    answers_ = FileDescriptor(fromChild[0]);
    SubprocessOptions options;
    options.executable = executable;
    options.arguments = arguments;
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    // The order matters: the child reads commands on descriptor 3 and answers on 4, so its reading
    // end comes first.
    options.extraDescriptors = {childReads.get(), childWrites.get()};
    process_ = Subprocess::spawn(options);
    // Started last, because readLoop() uses answers_ and process_ from its first round.
    reader_ = std::thread([this] { readLoop(); });
}

TessalDevToolsPipe::~TessalDevToolsPipe() {
    // The kill comes first so that the pipe's far end closes and the reader wakes. The join must
    // precede the detach, because readLoop() still uses process_ on its way out.
    process_->kill(SIGKILL);
    stopping_ = true;
    reader_.join();
    commands_.reset();
    // The group is dead; the detached handle's thread reaps the leader.
    process_->detach();
}

bool TessalDevToolsPipe::isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

int TessalDevToolsPipe::send(const std::string& method, const Json& params, const std::optional<std::string>& session) {
    std::lock_guard lock(sendMutex_);
    const int id = ++nextID_;
    Json message = {{"id", id}, {"method", method}, {"params", params}};
    if (session) message["sessionId"] = *session;
    std::string bytes = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    bytes.push_back('\0');
    std::string_view rest = bytes;
    // A write may take only part of the bytes, so the loop sends the rest. sendMutex_ is held
    // throughout, which keeps two callers' messages from mixing.
    while (!rest.empty() && commands_) {
        const auto written = ::write(commands_.get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return id;
}

std::optional<Json> TessalDevToolsPipe::next(std::chrono::steady_clock::time_point deadline,
                                             const std::stop_token& stop) {
    // Registered before the lock is taken: a stop already requested runs the callback here
    // at once, and the callback's end is awaited only after the lock is given up.
    std::stop_callback wake(stop, [this] {
        std::lock_guard inner(mutex_);
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return !queue_.empty() || closed_ || stop.stop_requested(); });
    // The queue is looked at before closed_, so messages that arrived before the browser's end are
    // still delivered.
    if (!queue_.empty()) {
        Json message = std::move(queue_.front());
        queue_.pop_front();
        return message;
    }
    if (closed_) throw Closed{};
    return std::nullopt;
}

void TessalDevToolsPipe::readLoop() {
    std::string buffer;
    char chunk[65'536];
    while (!stopping_) {
        pollfd ready{answers_.get(), POLLIN, 0};
        // The 100 ms limit bounds how long a silent browser can keep the loop from noticing
        // stopping_.
        const int polled = ::poll(&ready, 1, 100);
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        if (polled < 0) break;
        const auto count = ::read(answers_.get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(count));
        // One read may bring several messages or end inside one. With "A\0B\0C" in the buffer, A
        // and B are parsed, start ends at 4, and the erase leaves "C" for the next read to
        // complete.
        std::size_t start = 0;
        for (auto end = buffer.find('\0'); end != std::string::npos; end = buffer.find('\0', start)) {
            try {
                Json message = json::parse(std::string_view(buffer).substr(start, end - start));
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(message));
                changed_.notify_all();
            } catch (...) {
                // A message that is not JSON is dropped; the protocol has no other kind.
            }
            start = end + 1;
        }
        buffer.erase(0, start);
        if (buffer.size() > kMessageLimit) break;
    }
    // A read error or an overlong message ends the loop with the browser still running, so it is
    // killed before closed_ is announced.
    process_->kill(SIGKILL);
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

}  // namespace tessal
