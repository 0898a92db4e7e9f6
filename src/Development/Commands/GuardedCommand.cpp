/*
 * Runs one program inside the sandbox and turns its outcome into a CommandResult. run() creates
 * the private home and temporary folders, builds the policy, and starts the launcher with the
 * arguments and environment built by the two helpers. Output is then captured until the program
 * exits, the deadline passes or the shared CommandState is cancelled. One cleanup step follows
 * every capture, successful or not, and it comes before any result is built or error passed on.
 * The Git guard spans the whole run: it is set up before the start and asked for new entries after
 * the kill.
 */
#include "Development/Commands/GuardedCommand.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Commands/GitEntryGuard.h"
#include "Development/Commands/GitSafety.h"
#include "Development/Commands/SandboxMessages.h"
#include "Platform/AtomicFile.h"
#include "Platform/Log.h"
#include "Platform/Sandbox.h"
#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

using Clock = std::chrono::steady_clock;

// How long the runner waits for the sandbox to empty after its launcher has been
// killed; the kernel ends everything inside at once, so this only bounds a process
// stuck in the kernel.
constexpr auto kEmptySandboxWait = std::chrono::seconds(10);

std::string lastComponent(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// For Git, the safety options go before the subcommand because Git accepts its global options only
// there, and the subcommand's own extras follow directly after it. So {"diff", "a.txt"} becomes
// the global options, diff, the extras for diff, then a.txt. Without arguments only the global
// options remain. The choice depends on the last path component, so /usr/bin/git and git are
// treated alike.
std::vector<std::string> GuardedCommand::programArguments(const std::string& executable,
                                                          const std::vector<std::string>& arguments,
                                                          const GitConfiguration& repository) {
    std::vector<std::string> result;
    std::string name = lastComponent(executable);
    if (name == "git") {
        result = GitSafety::options(repository);
        if (!arguments.empty()) {
            result.push_back(arguments[0]);
            auto extra = GitSafety::subcommandOptions(arguments[0]);
            result.insert(result.end(), extra.begin(), extra.end());
            result.insert(result.end(), arguments.begin() + 1, arguments.end());
        }
        return result;
    }
    result = arguments;
    if (name == "swift" && !result.empty() && (result[0] == "build" || result[0] == "test")) {
        // Both insertions go to position 1, directly after the subcommand, so the later one ends
        // up first: {"build"} becomes build --build-system native --disable-sandbox. An option the
        // caller already gave is not added again. SwiftPM's own sandbox is switched off because
        // this command already runs inside one.
        auto has = [&](const char* word) { return std::find(result.begin(), result.end(), word) != result.end(); };
        if (!has("--disable-sandbox")) result.insert(result.begin() + 1, "--disable-sandbox");
        if (!has("--build-system")) result.insert(result.begin() + 1, {"--build-system", "native"});
    }
    return result;
}

std::vector<std::pair<std::string, std::string>> GuardedCommand::environment(const std::filesystem::path& storage) {
    std::string run = storage.string();
    // Home, cache and temporary files all point below the run folder, which the policy makes
    // writable. The home and tmp names must match the folders that run() creates before the start.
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
        // Bytecode caches are keyed on size and whole seconds: a same-size edit within a
        // second would otherwise run the old code.
        {"PYTHONDONTWRITEBYTECODE", "1"},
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
                                  const std::function<void(std::string_view)>& onOutput,
                                  const std::vector<std::filesystem::path>& readOnlyFolders) {
    // A run cancelled before it starts leaves no folders behind and starts nothing.
    if (state.isCancelled()) throw CancellationError();
    auto start = Clock::now();
    StoragePaths::createPrivateDirectory(storage / "home");
    StoragePaths::createPrivateDirectory(storage / "tmp");
    if (auto message = sandboxUnavailableMessage()) throw DevelopmentError(*message);

    // Must be constructed before the program starts, because finish() asks this same object which
    // Git entries are new.
    GitEntryGuard gitEntries(root);
    SandboxPolicy policy;
    policy.workingDirectory = root;
    policy.writableFolders = {root, storage};
    policy.readOnlyPaths = gitEntries.protectedPaths();
    policy.readOnlyPaths.insert(policy.readOnlyPaths.end(), readOnlyFolders.begin(), readOnlyFolders.end());
    policy.hiddenFolders = {StoragePaths::storageRoot()};
    policy.environment = environment(storage);
    GitConfiguration repository;
    // Only a Git run needs the repository's configuration; every other program gets the empty
    // default.
    if (lastComponent(executable) == "git") repository = GitConfiguration::ofRepositoryAt(root);

    std::unique_ptr<SandboxProcess> sandbox;
    try {
        sandbox = Sandbox::spawn(policy, executable, programArguments(executable, arguments, repository));
    } catch (const SubprocessError& error) {
        if (error.kind() == SubprocessError::Kind::pipeFailed) {
            throw DevelopmentError("Could not create command output storage.");
        }
        throw DevelopmentError("The protected command could not start (error " + std::to_string(error.code()) + ").");
    }

    // Whatever way the run ends, nothing of it may still run, and nothing it planted may
    // stay, when the caller hears of it.
    std::vector<DisabledGitEntry> disabled;
    // The order matters: entries are disabled only after the processes are gone, since a survivor
    // could plant another one after the check. The kill also serves runs that ended by time-out or
    // cancellation. A sandbox that does not empty in time is logged, and the cleanup still goes
    // on.
    auto finish = [&] {
        sandbox->launcher().kill();
        sandbox->launcher().wait();
        if (!sandbox->waitUntilEmpty(kEmptySandboxWait)) {
            log::error("commands", "A sandboxed command was still running after its sandbox was killed.");
        }
        disabled = gitEntries.disableNewEntries();
    };
    CaptureOptions capture;
    capture.outputLimit = outputCapBytes;
    capture.readSize = readBufferBytes;
    // Counted from the start of run(), so preparation uses up part of the time: with a time-out of
    // 1.5 seconds and 0.2 spent on setup, 1.3 remain for the program.
    capture.deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
    capture.stop = state.stopToken();
    // A character cut by the end of a read is held back until the next read completes it.
    std::string heldBack;
    if (onOutput) {
        capture.onOutput = [&onOutput, &heldBack](std::string_view bytes) {
            // Declared outside the branch because bytes may point into it until the end of the
            // call. If one read ends with C3 and the next begins with A9, the first holds back C3
            // and the second delivers both bytes as one character.
            std::string joined;
            if (!heldBack.empty()) {
                joined = std::move(heldBack) + std::string(bytes);
                bytes = joined;
            }
            std::size_t tail = text::incompleteUtf8Tail(bytes);
            heldBack = std::string(bytes.substr(bytes.size() - tail));
            // A read that holds nothing but the start of a character causes no call.
            if (tail < bytes.size()) onOutput(text::sanitizeUtf8(bytes.substr(0, bytes.size() - tail)));
        };
    }
    SubprocessRun run;
    try {
        run = sandbox->launcher().capture(capture);
    } catch (...) {
        // The cleanup is needed on this path too, or an exception would leave the program running.
        finish();
        throw;
    }
    finish();
    // Checked after the cleanup, so the caller hears of a cancellation only when the run has been
    // wound up. The second test catches a cancel that came after the capture had ended.
    if (run.stopped || state.isCancelled()) throw CancellationError();
    // What the cap or the end of the output left unfinished is shown as the result shows it.
    if (!heldBack.empty()) onOutput(text::sanitizeUtf8(heldBack));

    CommandResult result;
    result.id = Uuid::random();
    result.command = command;
    // A timed-out program was killed, so its own exit code says nothing useful and 124 replaces
    // it.
    result.exitCode = run.timedOut ? timeoutExitCode : run.exitCode;
    result.output = text::sanitizeUtf8(run.output);
    result.timedOut = run.timedOut;
    result.truncated = run.truncated;
    result.duration = std::chrono::duration<double>(Clock::now() - start).count();
    result.disabledGitEntries = std::move(disabled);
    try {
        Json json = result;
        atomic_file::write(storage / "result.json", json::writeCompact(json));
    } catch (...) {
        // The result is returned even when it cannot be kept.
    }
    return result;
}

}  // namespace tessal
