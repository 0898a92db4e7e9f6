#include "Platform/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace tessal {
namespace {

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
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

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::unique_ptr<Subprocess> Subprocess::spawn(const SubprocessOptions& options) {
    using Stream = SubprocessOptions::Stream;
    std::unique_ptr<Subprocess> process(new Subprocess());
    SpawnSetup setup;

    Pipe input, output, error;
    if (options.standardInput == Stream::pipe) {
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
        posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
    }
    if (options.workingDirectory) {
        posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory->c_str());
    }
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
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
    int result = posix_spawn(&pid, options.executable.c_str(), &setup.actions, &setup.attributes,
                             argvPointers.data(), envp);
    if (result != 0) {
        throw SubprocessError(SubprocessError::Kind::spawnFailed, result,
                              "Could not start " + options.executable + ": " + std::strerror(result) + ".");
    }
    process->pid_ = pid;
    process->ownGroup_ = options.newProcessGroup;
    process->stdin_ = std::move(input.write);
    process->stdout_ = std::move(output.read);
    process->stderr_ = std::move(error.read);
    return process;
}

Subprocess::~Subprocess() {
    bool running;
    {
        std::lock_guard lock(mutex_);
        running = !reaped_ && pid_ > 0;
    }
    if (running) {
        kill(SIGKILL);
        wait();
    }
}

void Subprocess::kill(int signal) {
    std::lock_guard lock(mutex_);
    if (reaped_ || pid_ <= 0) return;
    if (ownGroup_) {
        ::kill(-pid_, signal);
    } else {
        ::kill(pid_, signal);
    }
}

Subprocess::StopGuard Subprocess::killWhenStopped(std::stop_token token) {
    return std::make_unique<std::stop_callback<std::function<void()>>>(
        std::move(token), std::function<void()>([this] { kill(SIGKILL); }));
}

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
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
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

int Subprocess::exitCode(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    return 0;
}

void Subprocess::detach() {
    std::lock_guard lock(mutex_);
    if (reaped_ || pid_ <= 0) return;
    reaped_ = true;
    status_ = 0;
    std::thread([pid = pid_] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool waitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd entry{fd, POLLIN, 0};
    int result;
    do {
        result = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

}  // namespace tessal
