#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Development/Commands/CommandResult.h"
#include "Development/Commands/GitConfiguration.h"

namespace tessal {

// The cancellation of one sandboxed run, shared between the runner and whoever cancels
// it. The process itself, and the rule that nothing is signalled after it was reaped,
// belong to the runner's Subprocess.
class CommandState {
public:
    // Marks the run cancelled; a running command's process group is killed at once. Any thread.
    void cancel() { source_.request_stop(); }
    bool isCancelled() const { return source_.stop_requested(); }
    std::stop_token stopToken() const { return source_.get_token(); }

private:
    std::stop_source source_;
};

// Runs one program inside the sandbox (bubblewrap) with a fixed environment, standard
// input from /dev/null, output and errors captured together up to 64 KiB, a time-out,
// and a kill of everything it started when it ends. Git entries the program leaves in
// the project are renamed aside before the result is returned (see GitEntryGuard).
class GuardedCommand {
public:
    static constexpr std::size_t readBufferBytes = 8192;
    static constexpr std::size_t outputCapBytes = 65536;
    static constexpr int timeoutExitCode = 124;

    // `command` is the label stored in the result; `root` the writable project folder;
    // `storage` the run folder (writable, holds home/, tmp/ and result.json);
    // `readOnlyFolders` are shown read-only besides the system folders. `onOutput` gets the
    // kept output as it arrives, as UTF-8 that never splits a character between calls. Checks
    // neither the command policy nor the time-out bounds. Throws CancellationError when
    // `state` was cancelled (no result is written then) and DevelopmentError when the
    // sandbox cannot start the program. Returns once nothing of the command runs any more.
    static CommandResult run(const std::string& command, const std::string& executable,
                             const std::vector<std::string>& arguments, const std::filesystem::path& root,
                             const std::filesystem::path& storage, double timeout, CommandState& state,
                             const std::function<void(std::string_view)>& onOutput,
                             const std::vector<std::filesystem::path>& readOnlyFolders = {});

    // The arguments after the executable, with the Git and package-build options applied;
    // `repository` names the filter and diff drivers that a Git run switches off.
    static std::vector<std::string> programArguments(const std::string& executable,
                                                     const std::vector<std::string>& arguments,
                                                     const GitConfiguration& repository = {});

    // The fixed environment of a command whose run folder is `storage`.
    static std::vector<std::pair<std::string, std::string>> environment(const std::filesystem::path& storage);
};

}  // namespace tessal
