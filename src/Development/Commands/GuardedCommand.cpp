#include "Development/Commands/GuardedCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "Development/Workspace/DevelopmentError.h"
#include "Development/Commands/SandboxMessages.h"
#include "Platform/AtomicFile.h"
#include "Platform/Sandbox.h"
#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReadinessWait = std::chrono::milliseconds(50);

std::string lastComponent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void killGroupLocked(CommandState& state) {
    if (state.pid > 0 && !state.stopped) ::kill(-state.pid, SIGKILL);
}

}  // namespace

void CommandState::cancel() {
    std::lock_guard guard(lock);
    cancelled = true;
    killGroupLocked(*this);
}

std::vector<std::string> GuardedCommand::programArguments(const std::string& executable,
                                                          const std::vector<std::string>& arguments) {
    std::vector<std::string> result;
    std::string name = lastComponent(executable);
    if (name == "git") {
        result = {"-c", "credential.helper=", "-c", "protocol.allow=never", "-c", "core.fsmonitor=false",
                  "-c", "core.hooksPath=/dev/null", "-c", "core.pager=cat",
                  // No signature program named by the repository's configuration runs.
                  "-c", "gpg.program=/usr/bin/false", "-c", "gpg.ssh.program=/usr/bin/false", "-c",
                  "gpg.x509.program=/usr/bin/false"};
        result.insert(result.end(), arguments.begin(), arguments.end());
        std::size_t subcommand = result.size() - arguments.size();
        if (!arguments.empty() && (arguments[0] == "diff" || arguments[0] == "show" || arguments[0] == "log")) {
            // Nor an external diff or text conversion program.
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(subcommand) + 1,
                          {"--no-ext-diff", "--no-textconv"});
        }
        return result;
    }
    result = arguments;
    if (name == "swift" && !result.empty() && (result[0] == "build" || result[0] == "test")) {
        auto has = [&](const char* word) { return std::find(result.begin(), result.end(), word) != result.end(); };
        if (!has("--disable-sandbox")) result.insert(result.begin() + 1, "--disable-sandbox");
        if (!has("--build-system")) result.insert(result.begin() + 1, {"--build-system", "native"});
    }
    return result;
}

std::vector<std::pair<std::string, std::string>> GuardedCommand::environment(const std::filesystem::path& storage) {
    std::string run = storage.string();
    return {
        {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin"},
        {"HOME", run + "/home"},
        {"TMPDIR", run + "/tmp/"},
        {"TMP", run + "/tmp"},
        {"TEMP", run + "/tmp"},
        {"XDG_CACHE_HOME", run + "/home/.cache"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
        {"CI", "1"},
        {"TERM", "dumb"},
        {"NO_COLOR", "1"},
        {"PIP_NO_INDEX", "1"},
        {"PIP_DISABLE_PIP_VERSION_CHECK", "1"},
        {"NPM_CONFIG_OFFLINE", "true"},
        {"COREPACK_ENABLE_NETWORK", "0"},
        {"CARGO_NET_OFFLINE", "true"},
        {"UV_OFFLINE", "1"},
        {"GIT_TERMINAL_PROMPT", "0"},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_CONFIG_GLOBAL", "/dev/null"},
        {"GIT_ASKPASS", "/usr/bin/false"},
        {"GIT_SSH_COMMAND", "/usr/bin/false"},
    };
}

CommandResult GuardedCommand::run(const std::string& command, const std::string& executable,
                                  const std::vector<std::string>& arguments, const std::filesystem::path& root,
                                  const std::filesystem::path& storage, double timeout, CommandState& state,
                                  const std::function<void(std::string_view)>& onOutput) {
    {
        std::lock_guard guard(state.lock);
        if (state.cancelled) throw CancellationError();
    }
    auto start = Clock::now();
    StoragePaths::createPrivateDirectory(storage / "home");
    StoragePaths::createPrivateDirectory(storage / "tmp");
    if (auto message = sandboxUnavailableMessage()) throw DevelopmentError(*message);

    SandboxPolicy policy;
    policy.workingDirectory = root;
    policy.writableFolders = {root, storage};
    policy.readOnlyPaths = {root / ".git"};
    policy.hiddenFolders = {StoragePaths::storageRoot()};
    policy.environment = environment(storage);
    auto options = Sandbox::processOptions(policy, executable, programArguments(executable, arguments));

    std::unique_ptr<Subprocess> process;
    try {
        process = Subprocess::spawn(options);
    } catch (const SubprocessError& error) {
        if (error.kind() == SubprocessError::Kind::pipeFailed) {
            throw DevelopmentError("Could not create command output storage.");
        }
        throw DevelopmentError("The protected command could not start (error " + std::to_string(error.code()) + ").");
    }
    {
        std::lock_guard guard(state.lock);
        state.pid = process->pid();
        if (state.cancelled) killGroupLocked(state);
    }
    FileDescriptor output = process->takeStandardOutput();
    ::fcntl(output.get(), F_SETFL, ::fcntl(output.get(), F_GETFL) | O_NONBLOCK);

    std::string kept;
    bool endOfOutput = false;
    bool exited = false;
    bool truncated = false;
    bool stoppedEarly = false;
    char buffer[readBufferBytes];
    auto limit = std::chrono::duration<double>(timeout);
    while (true) {
        bool cancelled;
        {
            std::lock_guard guard(state.lock);
            cancelled = state.cancelled;
        }
        if (cancelled || Clock::now() - start >= limit) {
            stoppedEarly = true;
            break;
        }
        if (!endOfOutput && waitReadable(output.get(), kReadinessWait)) {
            ssize_t count = ::read(output.get(), buffer, sizeof buffer);
            if (count > 0) {
                std::size_t n = static_cast<std::size_t>(count);
                std::size_t room = outputCapBytes - kept.size();
                std::size_t take = std::min(n, room);
                if (take > 0) {
                    kept.append(buffer, take);
                    if (onOutput) onOutput(text::sanitizeUtf8(std::string_view(buffer, take)));
                }
                if (n > room) truncated = true;
            } else if (count == 0) {
                endOfOutput = true;
            }
        } else if (endOfOutput) {
            // Output is closed; wait for the exit without spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!exited && process->hasExited()) exited = true;
        if (exited && endOfOutput) break;
    }

    bool timedOut = false;
    if (stoppedEarly) {
        std::lock_guard guard(state.lock);
        timedOut = !state.cancelled;
        killGroupLocked(state);
    }
    // Kill whatever the command left in its group, then reap it.
    bool cancelled;
    {
        std::lock_guard guard(state.lock);
        killGroupLocked(state);
        state.stopped = true;
        cancelled = state.cancelled;
    }
    int status = process->wait();
    if (cancelled) throw CancellationError();

    CommandResult result;
    result.id = Uuid::random();
    result.command = command;
    result.exitCode = timedOut ? timeoutExitCode : Subprocess::exitCode(status);
    result.output = text::sanitizeUtf8(kept);
    result.timedOut = timedOut;
    result.truncated = truncated;
    result.duration = std::chrono::duration<double>(Clock::now() - start).count();
    try {
        Json json = result;
        atomic_file::write(storage / "result.json", json::writeCompact(json));
    } catch (...) {
        // The result is returned even when it cannot be kept.
    }
    return result;
}

}  // namespace tessal
