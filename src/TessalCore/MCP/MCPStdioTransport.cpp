/*
 * Runs a local MCP server as a child process and exchanges JSON-RPC messages with it, one per
 * line, over its standard input and output. A caller's request registers a waiter under its id,
 * queues its line for the writer thread and sleeps until the reader thread completes the waiter
 * with the matching reply. The reader also watches for deadlines and for the server's exit. mutex_
 * guards the waiters, the write queue and the closed flags. A time-out, a cancelled wait, a broken
 * stream or an unreadable message ends the whole connection through closeFailing, which resumes
 * each waiter and stops the server.
 */
#include "TessalCore/MCP/MCPStdioTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <future>
#include <stop_token>

#include "Platform/JsonCoding.h"
#include "Platform/Sandbox.h"
#include "Platform/Subprocess.h"
#include "Platform/Task.h"
#include "TessalCore/MCP/MCPCatalogHelper.h"
#include "TessalCore/MCP/MCPError.h"
#include "TessalCore/MCP/MCPLineFramer.h"
#include "TessalCore/MCP/MCPMessageReader.h"
#include "TessalCore/MCP/MCPStdioLaunch.h"

namespace tessal {
namespace {

// Deadlines run on the clock that keeps counting while the computer sleeps.
std::chrono::nanoseconds bootTime() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Adds one to the event's counter, which stays readable until drained. A wake sent before the
// other thread reaches poll is therefore not lost, and several wakes before a drain count as one.
void signalEvent(int fd) {
    if (fd < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

// Reading resets the counter of an eventfd or timerfd. Without it poll would return at once on
// each later pass.
void drainEvent(int fd) {
    std::uint64_t value = 0;
    [[maybe_unused]] auto got = ::read(fd, &value, sizeof value);
}

// The answer to a request the server sent: "ping" is answered, everything else refused.
std::string serverRequestAnswer(const MCPEnvelope& message) {
    // The message must have an id and a string method, as both are dereferenced below; handleLines
    // checks them first.
    Json answer = Json::object();
    answer["jsonrpc"] = "2.0";
    answer["id"] = Json(*message.id);
    if (*message.method->stringValue() == "ping") {
        answer["result"] = Json::object();
    } else {
        answer["error"] = Json{{"code", -32601}, {"message", "Client capability not supported"}};
    }
    return json::writeCompact(answer);
}

}  // namespace

// Shared by the sleeping request and pending_. Whoever sets `done` also takes the waiter out of
// pending_ under the same lock, so it is finished once and nobody writes to it afterwards.
struct MCPStdioTransport::Waiter {
    std::chrono::nanoseconds deadline{};
    bool done = false;
    std::string reply;
    std::exception_ptr error;
};

// Returns once the server process has been started, or throws MCPError. The time-out is kept in
// whole nanoseconds: 1.5 seconds becomes 1500000000.
MCPStdioTransport::MCPStdioTransport(const MCPConnectionProfile& profile, const MCPConnectionSecrets& secrets,
                                     double timeoutSeconds)
    : timeout_(std::chrono::nanoseconds(static_cast<std::int64_t>(std::llround(timeoutSeconds * 1e9)))) {
    MCPStdioLaunch::Environment environment =
        MCPStdioLaunch::childEnvironment(MCPStdioLaunch::applicationEnvironment(), secrets);
    std::string executable = MCPStdioLaunch::resolvedExecutable(profile.command, environment);

    SubprocessOptions options;
    options.executable = executable;
    options.arguments = profile.arguments;
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    options.environment = std::move(entries);
    if (auto policy = MCPCatalogHelper::confinement(profile.arguments, environment)) {
        // A shipped catalogue helper runs in the agent's sandbox, shown its own places alone,
        // or not at all.
        if (Sandbox::availability() != Sandbox::Availability::available) {
            throw MCPError::configuration(
                "The catalogue helper runs only isolated, and bubblewrap (bwrap) is missing or cannot create its "
                "namespaces on this computer. It was not started.");
        }
        if (!MCPCatalogHelper::sandboxShows(executable)) {
            throw MCPError::configuration(
                "The catalogue helper runs only under the system's own python3, such as /usr/bin/python3. Enter "
                "it as the command.");
        }
        // The launcher becomes the program to spawn, and the resolved executable with its
        // arguments is passed to it as arguments. The launcher's own environment is empty; the one
        // built above was given to confinement for the policy.
        options.executable = Sandbox::launcherPath();
        options.arguments = Sandbox::launcherArguments(*policy, executable, profile.arguments);
        options.environment = std::vector<std::string>{};
    }
    options.standardInput = SubprocessOptions::Stream::pipe;
    options.standardOutput = SubprocessOptions::Stream::pipe;
    // Nothing here reads the server's error output, and an undrained pipe would block the server
    // once full.
    options.standardError = SubprocessOptions::Stream::null;
    options.newProcessGroup = true;

    readerWake_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    writerWake_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    // Same clock as bootTime, so a waiter's deadline can be set on the timer as an absolute time.
    deadlineTimer_ = FileDescriptor(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK));
    if (!readerWake_ || !writerWake_ || !deadlineTimer_) {
        throw MCPError::transport("Could not prepare the MCP server process.");
    }
    // The reader starts the server and lives as long as the connection: a sandbox dies
    // with the thread that started it (bwrap's --die-with-parent).
    std::promise<std::exception_ptr> started;
    // Taken before the promise moves into the thread below.
    auto startedResult = started.get_future();
    std::promise<void> writerRunning;
    reader_ = std::thread(
        [this, options = std::move(options), started = std::move(started), go = writerRunning.get_future()]() mutable {
            try {
                start(options);
            } catch (...) {
                started.set_value(std::current_exception());
                return;
            }
            started.set_value(nullptr);
            // closeInput looks at writer_, and readLoop can reach it through close, so reading
            // must not begin until the constructor has assigned writer_.
            go.wait();
            readLoop();
        });
    if (auto failure = startedResult.get()) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // thread would terminate the program.
        reader_.join();
        std::rethrow_exception(failure);
    }
    writer_ = std::thread([this] { writeLoop(); });
    writerRunning.set_value();
}

// Runs on the reader thread. The constructor waits for its outcome before it starts the writer, so
// the members set here are visible to both.
void MCPStdioTransport::start(const SubprocessOptions& options) {
    try {
        process_ = std::shared_ptr<Subprocess>(Subprocess::spawn(options));
    } catch (const SubprocessError& error) {
        if (error.kind() == SubprocessError::Kind::pipeFailed) {
            throw MCPError::transport("Could not prepare the MCP server process.");
        }
        throw MCPError::transport("The configured MCP server could not be started.");
    }
    if (process_->pid() <= 0) throw MCPError::transport("The configured MCP server could not be started.");
    processID_ = process_->pid();
    // The child is ours and not reaped, so its pid names no other process here.
    processExit_ = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, processID_, 0)));
    // Both pipe ends are made non-blocking, so that the loops wait in poll, where a close can wake
    // them, and not inside read or write.
    output_ = process_->takeStandardOutput();
    input_ = process_->takeStandardInput();
    ::fcntl(output_.get(), F_SETFL, ::fcntl(output_.get(), F_GETFL) | O_NONBLOCK);
    ::fcntl(input_.get(), F_SETFL, ::fcntl(input_.get(), F_GETFL) | O_NONBLOCK);
}

// The reader or the writer may be the thread that runs closeFailing and creates killer_, so both
// are joined before killer_ is looked at. Joining killer_ means that destruction can take as long
// as killDelay.
MCPStdioTransport::~MCPStdioTransport() {
    close();
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
    std::lock_guard lock(killerMutex_);
    if (killer_.joinable()) killer_.join();
}

bool MCPStdioTransport::isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// Blocks the calling thread until a reply, a time-out, a cancellation or a close. `id` must not
// belong to another waiting request, since pending_ holds one waiter per id, and it must equal the
// id inside `data`, by which the reply is matched.
std::string MCPStdioTransport::request(const std::string& data, const std::string& id) {
    // Cancelled this early, the request throws and leaves the connection open.
    task::checkCancellation();
    auto waiter = std::make_shared<Waiter>();
    bool registered = false;
    {
        std::lock_guard lock(mutex_);
        if (!closed_ && !task::isCancelled()) {
            waiter->deadline = bootTime() + timeout_;
            // Registered before the line is queued, so even an immediate reply finds its waiter.
            pending_[id] = waiter;
            registered = true;
        }
    }
    if (!registered) {
        if (task::isCancelled()) throw CancellationError();
        throw MCPError::disconnected();
    }
    wakeReader();  // the deadline timer is armed by the reader
    {
        // Cancelling a waiting request ends the connection, as a time-out does.
        std::stop_callback onCancel(task::currentStopToken(),
                                    [this, id] { closeFailing(id, std::make_exception_ptr(CancellationError())); });
        // If the stop was already requested, the callback has run by now: the connection is
        // closed, the line is dropped and the wait below ends at once.
        enqueue(data);
        // Declared after onCancel so that it unlocks first. Destroying onCancel waits for a
        // callback running on another thread, and that callback needs mutex_.
        std::unique_lock lock(mutex_);
        resumed_.wait(lock, [&] { return waiter->done; });
    }
    // Read without the lock, because a finished waiter is no longer in pending_.
    if (waiter->error) std::rethrow_exception(waiter->error);
    return std::move(waiter->reply);
}

// Returns once the line is queued, which does not mean it was written. If the connection closes
// between the check and enqueue, the line is dropped without an error.
void MCPStdioTransport::notify(const std::string& data) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) throw MCPError::disconnected();
    }
    enqueue(data);
}

void MCPStdioTransport::enqueue(std::string line) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    // The newline ends the message, so the text itself must not contain one.
    line.push_back('\n');
    writeQueue_.push_back(std::move(line));
    writeQueued_.notify_one();
}

void MCPStdioTransport::complete(const std::string& id, std::string reply) {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(id);
    // A late, repeated or unknown reply is ignored; the first reply has already removed the entry.
    if (found == pending_.end()) return;
    found->second->reply = std::move(reply);
    found->second->done = true;
    pending_.erase(found);
    // All requests share this condition variable, so each wakes and checks its own `done`.
    resumed_.notify_all();
}

void MCPStdioTransport::close() { closeFailing({}, nullptr); }

// Gives `error` to the request `failingID` and a disconnected error to the others. With "1", "2"
// and "3" waiting and "2" expired, "2" gets the time-out and "1" and "3" are disconnected. A null
// error disconnects them all.
void MCPStdioTransport::closeFailing(const std::string& failingID, std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;  // every waiter has been resumed already
        // Set under the lock, so a single call goes on to stop the server, whichever thread comes
        // first.
        closed_ = true;
        auto disconnected = std::make_exception_ptr(MCPError::disconnected());
        for (auto& [id, waiter] : pending_) {
            waiter->error = error && id == failingID ? error : disconnected;
            waiter->done = true;
        }
        pending_.clear();
        writeQueue_.clear();
        resumed_.notify_all();
        writeQueued_.notify_all();
    }
    wakeReader();
    // The server sees the end of its input before the signal, so that it can end on its own.
    closeInput();
    if (processID_ <= 0) return;
    process_->kill(SIGTERM);
    std::lock_guard lock(killerMutex_);
    // The delay and the reaping happen on their own thread, so the closing caller is not held up.
    // The thread shares ownership of the process and does not touch the transport.
    killer_ = std::thread([process = process_] {
        std::this_thread::sleep_for(killDelay);
        // Still unreaped here, so the group id names nothing else.
        process->kill(SIGKILL);
        process->wait();
    });
}

void MCPStdioTransport::wakeReader() { signalEvent(readerWake_.get()); }

// Call it after closed_ is set and without mutex_ held: the writer leaves its loop because of
// closed_ and needs the mutex to report that the pipe is closed.
void MCPStdioTransport::closeInput() {
    if (!writer_.joinable() || std::this_thread::get_id() == writer_.get_id()) {
        // No writer, or the writer itself, which is not writing now.
        input_.reset();
        std::lock_guard lock(mutex_);
        inputClosed_ = true;
        return;
    }
    // Frees a writer that sits in poll because the server is not reading. If the writer has
    // already ended, inputClosed_ is true and the wait returns at once.
    signalEvent(writerWake_.get());
    std::unique_lock lock(mutex_);
    inputClosedChanged_.wait(lock, [&] { return inputClosed_; });
}

void MCPStdioTransport::writeLoop() {
    while (true) {
        std::string line;
        {
            std::unique_lock lock(mutex_);
            writeQueued_.wait(lock, [&] { return closed_ || !writeQueue_.empty(); });
            // Checked before the queue, so lines still waiting at a close are not written.
            if (closed_) break;
            line = std::move(writeQueue_.front());
            writeQueue_.pop_front();
        }
        std::size_t offset = 0;
        bool failed = false;
        bool woken = false;
        // A pipe may take part of a line. If 4 of 10 bytes are written, offset is 4 and the next
        // write sends the other 6.
        while (offset < line.size() && !failed && !woken) {
            ssize_t written = ::write(input_.get(), line.data() + offset, line.size() - offset);
            if (written > 0) {
                offset += static_cast<std::size_t>(written);
            } else if (written < 0 && errno == EINTR) {
                continue;
            } else if (written < 0 && errno == EAGAIN) {
                pollfd entries[2] = {{input_.get(), POLLOUT, 0}, {writerWake_.get(), POLLIN, 0}};
                if (::poll(entries, 2, -1) < 0 && errno != EINTR) failed = true;
                // Only a close signals writerWake_. The rest of the line is given up, and the
                // outer loop then finds closed_ set.
                if (entries[1].revents != 0) woken = true;
            } else {
                failed = true;  // EPIPE when the server has gone
            }
        }
        if (failed) {
            // On this thread closeInput closes the pipe directly, as waiting for the writer would
            // mean waiting for itself.
            close();
            break;
        }
    }
    input_.reset();
    std::lock_guard lock(mutex_);
    // Set after the pipe end is closed, so closeFailing sends its signal only after that.
    inputClosed_ = true;
    inputClosedChanged_.notify_all();
}

// Each pass arms the timer for the earliest deadline, then sleeps until there is output, an exit,
// a wake or an expiry. Messages are handled on this thread.
void MCPStdioTransport::readLoop() {
    std::vector<char> buffer(readSize);
    MCPLineFramer framer(maximumBytes);
    std::vector<std::string> lines;

    // Reads what is available; false once the connection has to close.
    auto readAvailable = [&](bool untilDrained) {
        while (true) {
            ssize_t got = ::read(output_.get(), buffer.data(), buffer.size());
            if (got > 0) {
                lines.clear();
                if (!framer.receive(std::string_view(buffer.data(), static_cast<std::size_t>(got)), lines))
                    return false;
                handleLines(lines);
                // Handling a line may have closed the connection.
                if (isClosed()) return false;
                // Normally one chunk is read per pass, so a server that writes without pause
                // cannot keep deadlines from being checked. poll reports the remaining bytes
                // again.
                if (!untilDrained) return true;
            } else if (got == 0) {
                return false;
            } else if (errno == EINTR) {
                continue;
            } else {
                // EAGAIN means the pipe is empty for now; another error ends the connection.
                return errno == EAGAIN;
            }
        }
    };

    while (true) {
        itimerspec timer{};
        {
            std::lock_guard lock(mutex_);
            if (closed_) break;
            std::chrono::nanoseconds earliest = std::chrono::nanoseconds::max();
            for (const auto& [id, waiter] : pending_) earliest = std::min(earliest, waiter->deadline);
            // With nobody waiting the timer stays all zero, which disarms it. A deadline at 12.5
            // seconds of boot time gives tv_sec 12 and tv_nsec 500000000; one already past fires
            // at once.
            if (earliest != std::chrono::nanoseconds::max()) {
                auto seconds = std::chrono::duration_cast<std::chrono::seconds>(earliest);
                timer.it_value.tv_sec = seconds.count();
                timer.it_value.tv_nsec = (earliest - seconds).count();
                // A zero time would disarm the timer, not fire it.
                if (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0) timer.it_value.tv_nsec = 1;
            }
        }
        ::timerfd_settime(deadlineTimer_.get(), TFD_TIMER_ABSTIME, &timer, nullptr);

        pollfd entries[4] = {
            {output_.get(), POLLIN, 0},
            {processExit_.get(), POLLIN, 0},
            {readerWake_.get(), POLLIN, 0},
            {deadlineTimer_.get(), POLLIN, 0},
        };
        if (::poll(entries, 4, -1) < 0) {
            if (errno == EINTR) continue;
            close();
            break;
        }
        if (entries[2].revents != 0) drainEvent(readerWake_.get());
        if (entries[3].revents != 0) {
            drainEvent(deadlineTimer_.get());
            std::string expired;
            {
                std::lock_guard lock(mutex_);
                auto now = bootTime();
                for (const auto& [id, waiter] : pending_) {
                    // Checked again, because the request the timer was armed for may have been
                    // answered meanwhile. One expired id is enough, as closing resumes the others
                    // too.
                    if (waiter->deadline <= now) {
                        expired = id;
                        break;
                    }
                }
            }
            if (!expired.empty()) {
                closeFailing(expired, std::make_exception_ptr(MCPError::timeout()));
                break;
            }
        }
        // Comes before the exit check. An end of output also sets revents, and the read then
        // returns 0 and closes the connection.
        if (entries[0].revents != 0 && !readAvailable(false)) {
            close();
            break;
        }
        if (entries[1].revents != 0) {
            // The server has ended: what it wrote before still counts.
            readAvailable(true);
            close();
            break;
        }
    }
    // Closed by the thread that reads it, so no read can hit a descriptor number that has been
    // reused.
    output_.reset();
}

// Sorts each line into a server request, a notification or a reply. Text that cannot be read, or a
// "jsonrpc" other than "2.0", closes the connection and drops the lines after it.
void MCPStdioTransport::handleLines(std::vector<std::string>& lines) {
    for (std::string& line : lines) {
        if (isClosed()) return;
        if (line.empty()) continue;
        MCPEnvelope message;
        try {
            message = MCPEnvelope::read(line);
        } catch (const std::exception&) {
            close();
            return;
        }
        if (!message.jsonrpc || *message.jsonrpc != DevelopmentJSONValue("2.0")) {
            close();
            return;
        }
        if (message.method && message.method->stringValue()) {
            // A method with an id is a request and gets an answer; without an id it is a
            // notification and is ignored.
            if (message.id) {
                try {
                    enqueue(serverRequestAnswer(message));
                } catch (const std::exception&) {
                    // An answer that cannot be written is not sent.
                }
            }
            continue;
        }
        // Requests are registered under string ids, so a reply whose id is the number 7, null or
        // absent matches none and is dropped.
        if (message.id && message.id->stringValue()) {
            std::string key = *message.id->stringValue();
            // The reply is handed over as its original text, for the caller to read.
            complete(key, std::move(line));
        }
    }
}

}  // namespace tessal
