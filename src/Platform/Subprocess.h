#pragma once

// The one way to start a child process: posix_spawn without a shell, standard input
// from /dev/null unless given, a process group of its own, bounded capture of its
// output, and a time-out or stop request that kills the whole group. A kill is safe
// from any thread at any time (it never signals a process that was already reaped).
// A child that must be confined (a project command, the Office helper) is wrapped by
// Sandbox.h first; tests start their helpers through it too.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Error.h"
#include "Platform/SafeFile.h"

namespace tessal {

class SubprocessError : public Error {
public:
    enum class Kind { pipeFailed, spawnFailed };
    SubprocessError(Kind kind, int code, std::string message) : Error(std::move(message)), kind_(kind), code_(code) {}
    Kind kind() const { return kind_; }
    int code() const { return code_; }  // errno value

private:
    Kind kind_;
    int code_;
};

struct SubprocessOptions {
    enum class Stream {
        null,      // /dev/null
        pipe,      // a pipe the parent reads or writes
        inherit,   // the parent's own stream
        toOutput,  // standard error only: the same pipe or file as standard output
    };

    std::string executable;              // absolute path; never searched in PATH
    std::vector<std::string> arguments;  // after argv[0]
    std::optional<std::string> argv0;    // defaults to `executable`
    // "NAME=value" entries; nullopt passes the parent's environment on.
    std::optional<std::vector<std::string>> environment;
    std::optional<std::filesystem::path> workingDirectory;
    // A pipe here makes the application ignore SIGPIPE from then on (unless it installed a
    // handler of its own), so that writing to a child that has gone fails with EPIPE
    // instead of ending the application. The child's signals are reset all the same.
    Stream standardInput = Stream::null;
    Stream standardOutput = Stream::pipe;
    Stream standardError = Stream::toOutput;
    // Puts the child in a process group of its own, so that kill() reaches what it starts.
    bool newProcessGroup = true;
    // Descriptors of the parent handed to the child as 3, 4, ... in this order; every
    // other descriptor above 2 is closed in the child.
    std::vector<int> extraDescriptors;
    // When 0 or more: the child's standard output is this descriptor (a log file the
    // caller opened, say), whatever `standardOutput` says; standard error follows it
    // when it is `toOutput`. The caller keeps owning the descriptor.
    int standardOutputDescriptor = -1;
};

// How Subprocess::capture reads and when it gives up.
struct CaptureOptions {
    // Output beyond this many bytes is still read (so the child never blocks on a full
    // pipe) but dropped.
    std::size_t outputLimit = 65536;
    std::size_t readSize = 8192;
    // Past this moment the group is killed and the run counts as timed out.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Stopping it kills the group at once and ends the capture.
    std::stop_token stop;
    // Called with each kept piece of output, in order, on the capturing thread.
    std::function<void(std::string_view)> onOutput;
};

// What a captured run did.
struct SubprocessRun {
    int waitStatus = 0;
    int exitCode = 0;        // Subprocess::exitCode(waitStatus)
    std::string output;      // the first CaptureOptions::outputLimit bytes
    bool truncated = false;  // more output came than was kept
    bool timedOut = false;
    bool stopped = false;  // ended by the stop request (never also timed out)
};

class Subprocess {
public:
    // Starts the child. Throws SubprocessError.
    static std::unique_ptr<Subprocess> spawn(const SubprocessOptions& options);

    // spawn() then capture(): the usual way to run a program to its end.
    static SubprocessRun run(const SubprocessOptions& options, const CaptureOptions& capture = {});

    // Kills the group (or the process) and reaps it when it still runs.
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    pid_t pid() const { return pid_; }

    // Parent ends of the pipes (-1 when the stream is not a pipe). The parent owns them.
    int standardInput() const { return stdin_.get(); }
    int standardOutput() const { return stdout_.get(); }
    int standardError() const { return stderr_.get(); }
    void closeStandardInput() { stdin_.reset(); }
    // Hands the write end of standard input to one owner (a writer thread), which alone
    // writes to and closes it.
    FileDescriptor takeStandardInput() { return std::move(stdin_); }
    FileDescriptor takeStandardOutput() { return std::move(stdout_); }
    FileDescriptor takeStandardError() { return std::move(stderr_); }

    // Sends `signal` to the child's process group (or to the child alone without a group
    // of its own). Does nothing once the child has been reaped. Any thread.
    void kill(int signal = 9);

    // Kills the group as soon as `token` is stopped (at once when it already is), for as
    // long as the returned guard lives. Pass the current task's token to tie the child
    // to the task's cancellation.
    using StopGuard = std::unique_ptr<std::stop_callback<std::function<void()>>>;
    [[nodiscard]] StopGuard killWhenStopped(std::stop_token token);

    // Reads standard output (when it is a pipe) until the child has ended and the output
    // is closed, the deadline has passed, or the stop request comes; then kills the group,
    // which also ends whatever the child left running, and reaps the child. The thread
    // sleeps until output, the exit, the deadline or the stop wakes it. Call it once.
    SubprocessRun capture(const CaptureOptions& options);

    // True once the child has ended; does not reap it, so its pid stays reserved and
    // kill() still reaches the rest of its group.
    bool hasExited();
    // Waits for the child to end and reaps it; returns the raw wait status. After this,
    // kill() does nothing. Calling it again returns the same status.
    int wait();

    // Decodes a wait status: the exit status (0-255), or 128 + the signal number.
    static int exitCode(int waitStatus);

    // Lets the child go on without this handle: a thread of its own reaps it when it
    // ends, and from now on this handle neither signals nor waits for it (kill() does
    // nothing, hasExited() is true, wait() returns 0, the destructor leaves it alone).
    void detach();

private:
    Subprocess() = default;

    pid_t pid_ = -1;
    bool ownGroup_ = false;
    FileDescriptor processHandle_;  // pidfd: readable once the child has ended
    FileDescriptor stdin_;
    FileDescriptor stdout_;
    FileDescriptor stderr_;
    std::mutex mutex_;
    bool reaped_ = false;
    int status_ = 0;
};

// Waits until `fd` is readable or hung up, at most `timeout`; false on time-out.
bool waitReadable(int fd, std::chrono::milliseconds timeout);

}  // namespace tessal
