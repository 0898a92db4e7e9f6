#pragma once

// Finds the local engine's executable, starts the engine with "serve" when nothing
// answers on its loopback address, and stops only what it started itself. A port held
// by another account's program is reported as such, and nothing is started then.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Platform/SafeFile.h"
#include "TessalModelData/Ollama/OllamaListenerTrust.h"

namespace tessal {

class Clock;
class Subprocess;

class LocalRuntimeManager {
public:
    // What tests replace: where the executable may be, which port the engine uses,
    // the clock of the wait loop and the ownership check of the port's listener.
    struct Environment {
        std::vector<std::filesystem::path> executableCandidates = defaultExecutableCandidates();
        std::uint16_t port = 11434;
        std::shared_ptr<Clock> clock;              // the system clock when empty
        OllamaListenerTrust::Check listenerTrust;  // the /proc check when empty
        std::chrono::milliseconds probeTimeout{1000};
    };

    LocalRuntimeManager();
    explicit LocalRuntimeManager(Environment environment);
    // Releasing the manager neither stops nor waits for the engine.
    ~LocalRuntimeManager();
    LocalRuntimeManager(const LocalRuntimeManager&) = delete;
    LocalRuntimeManager& operator=(const LocalRuntimeManager&) = delete;

    // /usr/local/bin/ollama, /usr/bin/ollama, ~/.local/bin/ollama, in this order.
    static std::vector<std::filesystem::path> defaultExecutableCandidates();
    // The first default candidate that is an executable file, looked up afresh.
    static std::optional<std::filesystem::path> executableURL();
    static std::optional<std::filesystem::path> executableURL(const std::vector<std::filesystem::path>& candidates);

    // True while the engine this manager launched is still running.
    bool isOwnedRuntime() const;

    // False when the engine already answered; true when it answers after this call
    // launched it (or waited for the one an earlier call launched). Throws
    // LocalRuntimeError, OllamaUntrustedEngineError when the port's listener belongs to
    // another account, CancellationError, or the file-system or launch error.
    bool startIfNeeded();

    // Asks the engine this manager launched to terminate (SIGTERM to its process group,
    // no waiting) and closes its log. An engine started by anyone else is left alone.
    void stopOwnedRuntime();

    static constexpr std::uintmax_t maximumLogBytes = 2'000'000;
    static constexpr int maximumProbes = 60;

private:
    // Whether the engine answers; throws OllamaUntrustedEngineError when the port's
    // listener belongs to another account. Any other failure means "not ready".
    bool engineIsReady();
    void launch(const std::filesystem::path& executable);

    Environment environment_;
    std::shared_ptr<Clock> clock_;
    std::mutex launchMutex_;    // makes check-and-launch one step for overlapping calls
    mutable std::mutex mutex_;  // guards the two fields below; never held while blocking
    std::unique_ptr<Subprocess> process_;
    FileDescriptor log_;
};

}  // namespace tessal
