/*
 * Starts a local engine process when its port does not answer, waits until it does, and ends it on
 * request. startIfNeeded probes first, launches under launchMutex_ and then polls with the same
 * probe; cancellation, a foreign listener, an early exit and the probe limit all end the polling
 * through stopOwnedRuntime. The process handle and its log descriptor travel as a pair: launch
 * swaps both in under mutex_ and stopOwnedRuntime takes both out. Where both mutexes are needed,
 * launchMutex_ is taken first.
 */
#include "TessalRuntime/LocalRuntimeManager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "Platform/AtomicFile.h"
#include "Platform/Clock.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "Platform/Task.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "TessalRuntime/LocalRuntimeError.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumVersionBodyBytes = 64 * 1024;
constexpr auto kProbeInterval = std::chrono::milliseconds(250);

// The error_code overload makes a missing path a plain false instead of an exception. Directories
// can pass the X_OK test too, hence the file type check.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::string temporaryFolder() {
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

[[noreturn]] void throwFileError(const std::string& what, const std::filesystem::path& path, int code) {
    throw FileError(FileError::Kind::io, what + " " + path.string() + ": " + std::strerror(code) + ".");
}

// True while the process runs; one that has ended is reaped on the spot.
bool stillRunning(Subprocess& process) {
    if (!process.hasExited()) return true;
    process.wait();
    return false;
}

}  // namespace

LocalRuntimeManager::LocalRuntimeManager() : LocalRuntimeManager(Environment{}) {}

// clock_ reads environment_, not the parameter, which has been moved from by then; this relies on
// environment_ being declared before clock_ in the class.
LocalRuntimeManager::LocalRuntimeManager(Environment environment)
    : environment_(std::move(environment)), clock_(environment_.clock ? environment_.clock : Clock::system()) {
    if (!environment_.listenerTrust) environment_.listenerTrust = OllamaListenerTrust::system();
}

LocalRuntimeManager::~LocalRuntimeManager() {
    std::lock_guard lock(mutex_);
    if (process_) process_->detach();
}

std::vector<std::filesystem::path> LocalRuntimeManager::defaultExecutableCandidates() {
    return {"/usr/local/bin/ollama", "/usr/bin/ollama", StoragePaths::homeDirectory() / ".local/bin/ollama"};
}

std::optional<std::filesystem::path> LocalRuntimeManager::executableURL() {
    return executableURL(defaultExecutableCandidates());
}

std::optional<std::filesystem::path> LocalRuntimeManager::executableURL(
    const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

bool LocalRuntimeManager::isOwnedRuntime() const {
    std::lock_guard lock(mutex_);
    // Asking also reaps: an engine that has ended is collected here, while process_ stays set
    // until the next launch or stop.
    return process_ && stillRunning(*process_);
}

bool LocalRuntimeManager::engineIsReady() {
    // The listener's owner is checked before the request is made, so a listener reported as
    // untrusted gets no request from this probe, and a free port costs no HTTP timeout.
    switch (environment_.listenerTrust(environment_.port)) {
        case OllamaListenerTrustResult::trusted:
            break;
        case OllamaListenerTrustResult::noListener:
            return false;
        case OllamaListenerTrustResult::untrusted:
            // Not "not ready": a second engine could not bind the port anyway, and the
            // program holding it must not be taken for the engine.
            throw OllamaUntrustedEngineError(environment_.port);
    }
    try {
        HttpSessionConfiguration configuration;
        configuration.requestTimeout = environment_.probeTimeout;
        configuration.resourceTimeout = environment_.probeTimeout;
        configuration.connectTimeout = environment_.probeTimeout;
        HttpClient session(configuration);
        HttpRequest request;
        request.method = "GET";
        request.url = "http://127.0.0.1:" + std::to_string(environment_.port) + "/api/version";
        HttpResponse response = session.send(request, kMaximumVersionBodyBytes);
        if (response.status != 200) return false;
        Json body = json::parse(response.body);
        if (!body.is_object()) return false;
        // A 200 answer alone is not enough: an object whose version is a string passes, while a
        // numeric version, an array or text that is not JSON gives false.
        auto version = body.find("version");
        return version != body.end() && version->is_string();
    } catch (...) {
        return false;  // an engine that does not answer properly is simply not ready
    }
}

void LocalRuntimeManager::launch(const std::filesystem::path& executable) {
    auto root = StoragePaths::storageRoot();
    StoragePaths::createPrivateDirectory(root);
    auto logPath = root / "engine.log";

    struct stat info {};
    // lstat counts a dangling link as an entry, so creation is tried only when nothing at all has
    // the name.
    if (::lstat(logPath.c_str(), &info) != 0) {
        try {
            safe_file::openAt(AT_FDCWD, logPath.string(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        } catch (const SafeFileError&) {
            // One made meanwhile is used; any other trouble shows in the open below.
        }
    }
    // Trimmed only at a launch, before the descriptor below is opened: a log of 2,000,000 bytes is
    // kept, one of 2,000,001 is emptied. A running engine can take it past the limit.
    if (::stat(logPath.c_str(), &info) == 0 && static_cast<std::uintmax_t>(info.st_size) > maximumLogBytes) {
        atomic_file::write(logPath, "");
    }
    FileDescriptor log;
    try {
        log = safe_file::openAt(AT_FDCWD, logPath.string(), O_WRONLY | O_APPEND);
    } catch (const SafeFileError& error) {
        throwFileError("Could not open the engine log", logPath, error.code());
    }

    SubprocessOptions options;
    options.executable = executable.string();
    options.arguments = {"serve"};
    // OLLAMA_HOST carries the port that engineIsReady probes; the two must agree, or the wait in
    // startIfNeeded would not see the engine.
    options.environment = std::vector<std::string>{
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + StoragePaths::homeDirectory().string(),
        "TMPDIR=" + temporaryFolder(),
        "OLLAMA_HOST=127.0.0.1:" + std::to_string(environment_.port),
        "OLLAMA_NO_CLOUD=1",
        "OLLAMA_CONTEXT_LENGTH=32768",
        "OLLAMA_MAX_LOADED_MODELS=1",
        "OLLAMA_NUM_PARALLEL=1",
        "OLLAMA_FLASH_ATTENTION=1",
        "OLLAMA_KV_CACHE_TYPE=q8_0",
        "OLLAMA_KEEP_ALIVE=5m",
        // The engine stops with the app; without this it would prune the partial
        // downloads of paused pulls at its next start.
        "OLLAMA_NOPRUNE=1",
    };
    options.standardInput = SubprocessOptions::Stream::null;
    options.standardOutputDescriptor = log.get();
    options.standardError = SubprocessOptions::Stream::toOutput;
    // A group of its own, so that a terminal's interrupt does not reach the engine.
    options.newProcessGroup = true;
    // A launch refused by the system leaves the earlier references as they were; the
    // log opened for it closes with `log`.
    std::unique_ptr<Subprocess> process = Subprocess::spawn(options);

    // Declared outside the locked block, so the old handle is detached and the old log closed
    // after mutex_ is released.
    std::unique_ptr<Subprocess> previous;
    FileDescriptor previousLog;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(process_);
        previousLog = std::move(log_);
        process_ = std::move(process);
        log_ = std::move(log);
    }
    if (previous) previous->detach();
}

bool LocalRuntimeManager::startIfNeeded() {
    bool ready = engineIsReady();
    // A cancelled call ends here before anything is launched, even if the engine answered.
    task::checkCancellation();
    if (ready) return false;

    {
        // An overlapping call waits here, then finds the engine owned and goes straight to the
        // polling. The lock covers the launch only, not the wait that follows.
        std::lock_guard launching(launchMutex_);
        if (!isOwnedRuntime()) {
            auto executable = executableURL(environment_.executableCandidates);
            if (!executable) throw LocalRuntimeError(LocalRuntimeError::Kind::notInstalled);
            launch(*executable);
        }
    }

    // With 60 probes and a 250 ms pause after each failed one, the pauses add up to 15 seconds;
    // the time of the probes comes on top.
    for (int probe = 0;; ++probe) {
        if (task::isCancelled()) {
            stopOwnedRuntime();
            throw CancellationError();
        }
        try {
            if (engineIsReady()) return true;
        } catch (const OllamaUntrustedEngineError&) {
            stopOwnedRuntime();
            throw;
        }
        // Asked after the probe, so an engine that died early ends the wait without using up the
        // remaining probes. The stop call then just drops the handle and the log.
        if (!isOwnedRuntime()) {
            stopOwnedRuntime();
            throw LocalRuntimeError(LocalRuntimeError::Kind::didNotStart);
        }
        if (!clock_->sleepFor(kProbeInterval, task::currentStopToken())) {
            stopOwnedRuntime();
            throw CancellationError();
        }
        if (probe == maximumProbes - 1) {
            stopOwnedRuntime();
            throw LocalRuntimeError(LocalRuntimeError::Kind::didNotStart);
        }
    }
}

void LocalRuntimeManager::stopOwnedRuntime() {
    // Both are moved out under the lock, so a second call finds null and does nothing, and
    // signalling and closing happen without mutex_.
    std::unique_ptr<Subprocess> process;
    FileDescriptor log;
    {
        std::lock_guard lock(mutex_);
        process = std::move(process_);
        log = std::move(log_);
    }
    // An engine that has already ended is reaped by the check and gets no signal, since its pid
    // might by then belong to another process.
    if (process && stillRunning(*process)) process->kill(SIGTERM);
    // Asked to terminate, not waited for: a thread of its own reaps it.
    if (process) process->detach();
}

}  // namespace tessal
