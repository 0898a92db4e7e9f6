/*
 * Launches a child process with posix_spawn and tracks its end. spawn starts a detached waiter
 * thread and returns a handle; both hold the same State, so either may outlive the other. The
 * waiter sets exited once, under the mutex, and the handle's methods read it under that same
 * mutex, which keeps terminate from signalling a pid that has been given away.
 */
#include "TessalRuntime/RuntimeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "Platform/CodedError.h"

namespace tessal {

struct RuntimeProcess::State {
    std::mutex mutex;
    std::condition_variable exitedChanged;
    bool exited = false;
};

namespace {

[[noreturn]] void throwLaunchError(int code, const std::filesystem::path& executable) {
    throw CodedError("tessal.runtime", code,
                     "Could not launch " + executable.string() + ": " + std::strerror(code) + ".");
}

}  // namespace

std::unique_ptr<RuntimeProcess> RuntimeProcess::spawn(const std::filesystem::path& executable,
                                                      const std::vector<std::string>& arguments,
                                                      const std::vector<std::string>& environment,
                                                      int outputFd) {
    std::vector<std::string> argvStorage;
    argvStorage.push_back(executable.string());
    argvStorage.insert(argvStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once argvStorage is complete: a later push_back could move the
    // strings and leave them dangling. The storage must live until posix_spawn returns.
    for (auto& argument : argvStorage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStorage = environment;
    std::vector<char*> envp;
    for (auto& entry : envStorage) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // File actions run in the order they are added, so output is duplicated onto descriptors 1 and
    // 2 before the higher ones are closed.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Nothing else the application holds open (sockets, files) reaches the engine.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    // The child starts with default signal handling and an empty mask, whatever
    // the application's threads have set, in a process group of its own so that a
    // terminal's interrupt does not reach it.
    sigset_t defaults;
    sigfillset(&defaults);
    // SIGKILL and SIGSTOP cannot have their action changed, so they are left out of the set.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setpgroup(&attributes, 0);
    // An attribute set above without its flag here would be ignored by posix_spawn.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    int result = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number instead of setting errno; the actions and attributes
    // are released before the throw.
    if (result != 0) throwLaunchError(result, executable);

    auto state = std::make_shared<State>();
    std::thread([pid, state] {
        // Wait without reaping, then mark and reap under the lock: while the flag is
        // clear the pid cannot have been handed to another process.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            std::lock_guard lock(state->mutex);
            state->exited = true;
            // The child has already ended, so this returns at once and the mutex is held only
            // briefly.
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        state->exitedChanged.notify_all();
    }).detach();
    return std::unique_ptr<RuntimeProcess>(new RuntimeProcess(pid, std::move(state)));
}

RuntimeProcess::RuntimeProcess(pid_t pid, std::shared_ptr<State> state)
    : pid_(pid), state_(std::move(state)) {}

RuntimeProcess::~RuntimeProcess() = default;

bool RuntimeProcess::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return !state_->exited;
}

void RuntimeProcess::terminate() {
    std::lock_guard lock(state_->mutex);
    // A positive pid addresses the child alone, not the process group it leads.
    if (!state_->exited) ::kill(pid_, SIGTERM);
}

void RuntimeProcess::waitForExit() const {
    std::unique_lock lock(state_->mutex);
    // Returns at once if the process has already ended; the predicate also absorbs spurious
    // wake-ups.
    state_->exitedChanged.wait(lock, [&] { return state_->exited; });
}

}  // namespace tessal
