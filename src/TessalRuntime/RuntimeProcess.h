#pragma once

// The engine child process: spawned with posix_spawn and reaped by a waiter thread
// of its own, which never lets the pid go while a signal could still be sent to it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tessal {

class RuntimeProcess {
public:
    // Starts `executable` with `arguments` (argv[1...]) and exactly `environment`
    // ("NAME=value"); standard input reads /dev/null, standard output and error go to
    // `outputFd`. Throws CodedError (domain "tessal.runtime") when the launch fails.
    static std::unique_ptr<RuntimeProcess> spawn(const std::filesystem::path& executable,
                                                 const std::vector<std::string>& arguments,
                                                 const std::vector<std::string>& environment,
                                                 int outputFd);

    // Releasing the handle neither signals nor waits; the waiter thread still reaps.
    ~RuntimeProcess();
    RuntimeProcess(const RuntimeProcess&) = delete;
    RuntimeProcess& operator=(const RuntimeProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning() const;
    // Sends SIGTERM when the process has not ended yet.
    void terminate();
    // Blocks until the process has ended (tests and shut-down only).
    void waitForExit() const;

    struct State;

private:
    RuntimeProcess(pid_t pid, std::shared_ptr<State> state);

    pid_t pid_;
    std::shared_ptr<State> state_;
};

}  // namespace tessal
