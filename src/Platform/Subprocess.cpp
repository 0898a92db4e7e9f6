/*
 * Starts a child with posix_spawn, follows its output and its exit in one poll loop, and reaps it.
 * spawn() records what the child is to do with its descriptors, signals and environment, then
 * moves the parent's pipe ends into the Subprocess. capture() waits on the output pipe, the pidfd
 * and an eventfd together, so one thread can sleep until something happens. The pid, reaped_ and
 * status_ tie the methods together: signals and the reap both happen under mutex_, and once
 * reaped_ is set nothing here signals the pid again.
 */
#include "Platform/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace tessal {
namespace {

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

// O_CLOEXEC is set as the pipe is made, so a child started at that moment by another thread does
// not keep an end open past its exec. The dup2 in the child gives a copy without the flag, which
// is the one the program sees.
Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        // Saved first, because building the message may change errno.
        int code = errno;
        throw SubprocessError(SubprocessError::Kind::pipeFailed, code,
                              std::string("Could not create a pipe: ") + std::strerror(code) + ".");
    }
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// Owns posix_spawn's C structures for the time of one spawn.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// The result points into `strings`, which must stay alive and unchanged until the spawn is done.
// The last entry is the null that ends argv and envp: two strings give three pointers.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// A write to a child that has exited must fail with EPIPE, not end the application.
void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // Only the default action is replaced; a handler, or a choice to ignore the signal, stays.
        // With SA_SIGINFO the handler sits in sa_sigaction, so sa_handler alone would not tell.
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0) {
            ::signal(SIGPIPE, SIG_IGN);
        }
    });
}

}  // namespace

// The child carries out the file actions in the order they are added here, before it executes the
// program. So the order of the blocks below matters, and the parent's own descriptors are not
// touched.
std::unique_ptr<Subprocess> Subprocess::spawn(const SubprocessOptions& options) {
    using Stream = SubprocessOptions::Stream;
    std::unique_ptr<Subprocess> process(new Subprocess());
    SpawnSetup setup;

    Pipe input, output, error;
    if (options.standardInput == Stream::pipe) {
        ignoreBrokenPipes();
        input = makePipe();
        posix_spawn_file_actions_adddup2(&setup.actions, input.read.get(), 0);
    } else if (options.standardInput == Stream::null) {
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (options.standardOutputDescriptor >= 0) {
        posix_spawn_file_actions_adddup2(&setup.actions, options.standardOutputDescriptor, 1);
    } else if (options.standardOutput == Stream::pipe) {
        output = makePipe();
        posix_spawn_file_actions_adddup2(&setup.actions, output.write.get(), 1);
    } else if (options.standardOutput == Stream::null) {
        posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (options.standardError == Stream::pipe) {
        error = makePipe();
        posix_spawn_file_actions_adddup2(&setup.actions, error.write.get(), 2);
    } else if (options.standardError == Stream::null) {
        posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
    } else if (options.standardError == Stream::toOutput) {
        // Copies what descriptor 1 is by then, so it has to come after the standard output actions
        // above.
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
    }
    if (options.workingDirectory) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory->c_str());
    }
    // The extra descriptors land on 3, 4, ...; copies above that range first, so that no
    // placement overwrites a descriptor still to be placed.
    const int firstFree = 3 + static_cast<int>(options.extraDescriptors.size());
    std::vector<FileDescriptor> extraCopies;
    for (std::size_t i = 0; i < options.extraDescriptors.size(); ++i) {
        // Takes the lowest free number from firstFree up. With two extras firstFree is 5, so the
        // copies are 5 or higher while the targets are 3 and 4.
        FileDescriptor copy(::fcntl(options.extraDescriptors[i], F_DUPFD_CLOEXEC, firstFree));
        if (!copy) {
            int code = errno;
            throw SubprocessError(SubprocessError::Kind::spawnFailed, code,
                                  std::string("Could not pass a descriptor on: ") + std::strerror(code) + ".");
        }
        posix_spawn_file_actions_adddup2(&setup.actions, copy.get(), 3 + static_cast<int>(i));
        // The file action holds only a number, so the copy must stay open in the parent until
        // posix_spawn has run.
        extraCopies.push_back(std::move(copy));
    }
    // Has to be the last action, since it closes the copies that the dup2 calls above read from.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, firstFree);

    // An exec keeps the signal mask and the ignored signals. Without these flags the child would
    // inherit the SIGPIPE that ignoreBrokenPipes() ignores.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // Group 0 means a new group whose id is the child's pid, which is why kill() can address
        // it as -pid_.
        posix_spawnattr_setpgroup(&setup.attributes, 0);
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setflags(&setup.attributes, flags);

    std::vector<std::string> argv;
    argv.push_back(options.argv0.value_or(options.executable));
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    auto argvPointers = pointers(argv);
    std::vector<std::string> environment;
    std::vector<char*> environmentPointers;
    char** envp = environ;
    if (options.environment) {
        environment = *options.environment;
        environmentPointers = pointers(environment);
        envp = environmentPointers.data();
    }

    pid_t pid = -1;
    int result =
        posix_spawn(&pid, options.executable.c_str(), &setup.actions, &setup.attributes, argvPointers.data(), envp);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) {
        throw SubprocessError(SubprocessError::Kind::spawnFailed, result,
                              "Could not start " + options.executable + ": " + std::strerror(result) + ".");
    }
    // Set only after success: when a throw above destroys `process`, pid_ is still -1 and the
    // destructor has nothing to kill.
    process->pid_ = pid;
    process->ownGroup_ = options.newProcessGroup;
    // The child is ours and not reaped, so its pid cannot name another process here.
    process->processHandle_ = FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    process->stdin_ = std::move(input.write);
    process->stdout_ = std::move(output.read);
    process->stderr_ = std::move(error.read);
    return process;
}

// The temporary Subprocess lives until capture() has returned. If onOutput throws, its destructor
// kills and reaps the child.
SubprocessRun Subprocess::run(const SubprocessOptions& options, const CaptureOptions& capture) {
    return spawn(options)->capture(capture);
}

Subprocess::~Subprocess() {
    bool running;
    {
        // The lock is given up before kill() and wait(), which both take this mutex themselves.
        std::lock_guard lock(mutex_);
        running = !reaped_ && pid_ > 0;
    }
    if (running) {
        kill(SIGKILL);
        wait();
    }
}

void Subprocess::kill(int signal) {
    // Held across the signal, so that no reap can free the pid between the check and the call. The
    // check also keeps out a pid_ of -1, which the system call would take as every process it may
    // signal.
    std::lock_guard lock(mutex_);
    if (reaped_ || pid_ <= 0) return;
    if (ownGroup_) {
        ::kill(-pid_, signal);
    } else {
        ::kill(pid_, signal);
    }
}

// The callback holds `this`, so the guard has to be gone before the Subprocess is.
Subprocess::StopGuard Subprocess::killWhenStopped(std::stop_token token) {
    return std::make_unique<std::stop_callback<std::function<void()>>>(
        std::move(token), std::function<void()>([this] { kill(SIGKILL); }));
}

SubprocessRun Subprocess::capture(const CaptureOptions& options) {
    using Clock = std::chrono::steady_clock;
    SubprocessRun run;
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    std::atomic<bool> stopRequested{false};
    // Removed (waiting for a callback that is running) before what its callback uses.
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    if (options.stop.stop_possible()) {
        onStop.emplace(options.stop, std::function<void()>([this, &stopRequested, &wake] {
                           // Set before the eventfd is written, so that the loop finds the flag
                           // when poll wakes.
                           stopRequested = true;
                           kill(SIGKILL);
                           std::uint64_t one = 1;
                           [[maybe_unused]] auto written = ::write(wake.get(), &one, sizeof one);
                       }));
    }

    FileDescriptor output = takeStandardOutput();
    if (output) ::fcntl(output.get(), F_SETFL, ::fcntl(output.get(), F_GETFL) | O_NONBLOCK);
    // Without a pipe the output counts as closed from the start, and only the exit is waited for.
    bool endOfOutput = !output;
    bool exited = false;
    // At least one byte, because a read of size 0 returns 0 and would look like the end of the
    // output.
    std::vector<char> buffer(std::max<std::size_t>(options.readSize, 1));
    while (!stopRequested) {
        if (options.deadline && Clock::now() >= *options.deadline) {
            run.timedOut = true;
            break;
        }
        if (!exited && !processHandle_) exited = hasExited();
        // Both are needed: the child can end with output still in the pipe, and a process it
        // started can hold the pipe open after it.
        if (exited && endOfOutput) break;

        pollfd entries[3];
        nfds_t count = 0;
        int outputIndex = -1;
        int exitIndex = -1;
        if (!endOfOutput) {
            outputIndex = static_cast<int>(count);
            entries[count++] = {output.get(), POLLIN, 0};
        }
        if (!exited && processHandle_) {
            exitIndex = static_cast<int>(count);
            entries[count++] = {processHandle_.get(), POLLIN, 0};
        }
        if (wake) entries[count++] = {wake.get(), POLLIN, 0};
        int timeout = -1;
        if (options.deadline) {
            // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a time-out of 0.
            // A deadline too far for an int is capped, and the next round works it out again.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*options.deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        if (!exited && !processHandle_) {
            // Without a process handle (a kernel before 5.3) the exit is only seen by looking.
            timeout = timeout < 0 ? 50 : std::min(timeout, 50);
        }
        if (::poll(entries, count, timeout) < 0 && errno != EINTR) break;

        // Any event leads to a read, since a closed pipe may report POLLHUP without POLLIN and
        // only the read shows the end.
        if (outputIndex >= 0 && entries[outputIndex].revents != 0) {
            ssize_t n = ::read(output.get(), buffer.data(), buffer.size());
            if (n > 0) {
                auto received = static_cast<std::size_t>(n);
                // With a limit of 10, 8 bytes held and 5 received, room is 2: two bytes are kept
                // and the run is truncated. Output that fills the limit exactly is not.
                std::size_t room = options.outputLimit - std::min(options.outputLimit, run.output.size());
                std::size_t kept = std::min(received, room);
                if (kept > 0) {
                    run.output.append(buffer.data(), kept);
                    if (options.onOutput) options.onOutput(std::string_view(buffer.data(), kept));
                }
                if (received > room) run.truncated = true;
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // Takes the pipe out of the next poll, which would otherwise return at once for
                // the hang-up each time.
                endOfOutput = true;
            }
        }
        if (exitIndex >= 0 && entries[exitIndex].revents != 0) exited = true;
    }

    // Ends the time-out or stop, and whatever the child left behind in its group.
    kill(SIGKILL);
    run.waitStatus = wait();
    run.exitCode = exitCode(run.waitStatus);
    // Waits for a callback in progress, so the flag read next is final. A stop that comes before
    // this point counts even if the child had already ended.
    onStop.reset();
    run.stopped = stopRequested;
    if (run.stopped) run.timedOut = false;
    return run;
}

// WNOWAIT leaves the child unreaped. While it still runs, WNOHANG makes the call succeed with
// si_pid 0, so the comparison gives false.
bool Subprocess::hasExited() {
    std::lock_guard lock(mutex_);
    if (reaped_) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return errno == ECHILD;
    }
    return info.si_pid == pid_;
}

int Subprocess::wait() {
    {
        std::lock_guard lock(mutex_);
        if (reaped_) return status_;
    }
    // Wait without reaping, so that the pid cannot be reused while kill() may still run;
    // the reap itself happens under the lock.
    siginfo_t info{};
    // Done without the lock, so that another thread can still kill() the child this one is waiting
    // for.
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    // Another thread may have reaped the child while this one waited.
    if (reaped_) return status_;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    reaped_ = true;
    status_ = result == pid_ ? status : 0;
    return status_;
}

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
int Subprocess::exitCode(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    return 0;
}

void Subprocess::detach() {
    std::lock_guard lock(mutex_);
    if (reaped_ || pid_ <= 0) return;
    // Makes the other methods treat the child as gone, leaving the reap to the thread below. That
    // thread copies the pid and not `this`, so the handle may be destroyed first.
    reaped_ = true;
    status_ = 0;
    std::thread([pid = pid_] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// poll reports a hang-up or an error without being asked, so these count as readable too. A poll
// that fails gives false.
bool waitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd entry{fd, POLLIN, 0};
    int result;
    do {
        result = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

}  // namespace tessal
