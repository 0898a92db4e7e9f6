#include "TessalRuntime/LocalRuntimeManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"
#include "Platform/Clock.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "TessalRuntime/LocalRuntimeError.h"
#include "TessalRuntime/RuntimeProcess.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumVersionBodyBytes = 64 * 1024;
constexpr auto kProbeInterval = std::chrono::milliseconds(250);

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

}  // namespace

LocalRuntimeManager::LocalRuntimeManager() : LocalRuntimeManager(Environment{}) {}

LocalRuntimeManager::LocalRuntimeManager(Environment environment)
    : environment_(std::move(environment)),
      clock_(environment_.clock ? environment_.clock : Clock::system()) {
    if (!environment_.listenerTrust) environment_.listenerTrust = OllamaListenerTrust::system();
}

LocalRuntimeManager::~LocalRuntimeManager() {
    std::lock_guard lock(mutex_);
    if (logFd_ >= 0) ::close(logFd_);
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
    return process_ && process_->isRunning();
}

bool LocalRuntimeManager::engineIsReady() {
    try {
        if (environment_.listenerTrust(environment_.port) != OllamaListenerTrustResult::trusted) return false;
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
        auto version = body.find("version");
        return version != body.end() && version->is_string();
    } catch (...) {
        return false;  // a probe never fails: any error means "not ready"
    }
}

void LocalRuntimeManager::launch(const std::filesystem::path& executable) {
    auto root = StoragePaths::storageRoot();
    StoragePaths::createPrivateDirectory(root);
    auto logPath = root / "engine.log";

    struct stat info {};
    if (::lstat(logPath.c_str(), &info) != 0) {
        int created = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (created >= 0) ::close(created);
    }
    if (::stat(logPath.c_str(), &info) == 0 && static_cast<std::uintmax_t>(info.st_size) > maximumLogBytes) {
        atomic_file::write(logPath, "");
    }
    int logFd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (logFd < 0) throwFileError("Could not open the engine log", logPath, errno);

    const std::string address = "127.0.0.1:" + std::to_string(environment_.port);
    std::vector<std::string> variables{
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "HOME=" + StoragePaths::homeDirectory().string(),
        "TMPDIR=" + temporaryFolder(),
        "OLLAMA_HOST=" + address,
        "OLLAMA_NO_CLOUD=1",
        "OLLAMA_CONTEXT_LENGTH=32768",
        "OLLAMA_MAX_LOADED_MODELS=1",
        "OLLAMA_NUM_PARALLEL=1",
        "OLLAMA_FLASH_ATTENTION=1",
        "OLLAMA_KV_CACHE_TYPE=q8_0",
        "OLLAMA_KEEP_ALIVE=5m",
    };
    std::unique_ptr<RuntimeProcess> process;
    try {
        process = RuntimeProcess::spawn(executable, {"serve"}, variables, logFd);
    } catch (...) {
        ::close(logFd);
        throw;
    }
    int previousLog = -1;
    std::unique_ptr<RuntimeProcess> previousProcess;
    {
        std::lock_guard lock(mutex_);
        previousLog = logFd_;
        previousProcess = std::move(process_);
        logFd_ = logFd;
        process_ = std::move(process);
    }
    if (previousLog >= 0) ::close(previousLog);
}

bool LocalRuntimeManager::startIfNeeded() {
    bool ready = engineIsReady();
    task::checkCancellation();
    if (ready) return false;

    {
        std::lock_guard launching(launchMutex_);
        if (!isOwnedRuntime()) {
            auto executable = executableURL(environment_.executableCandidates);
            if (!executable) throw LocalRuntimeError(LocalRuntimeError::Kind::notInstalled);
            launch(*executable);
        }
    }

    for (int probe = 0;; ++probe) {
        if (task::isCancelled()) {
            stopOwnedRuntime();
            throw CancellationError();
        }
        if (engineIsReady()) return true;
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
    std::unique_ptr<RuntimeProcess> process;
    int logFd = -1;
    {
        std::lock_guard lock(mutex_);
        process = std::move(process_);
        logFd = logFd_;
        logFd_ = -1;
    }
    if (process && process->isRunning()) process->terminate();
    if (logFd >= 0) ::close(logFd);
}

}  // namespace tessal
