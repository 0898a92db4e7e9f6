// Running project commands in the sandbox: the workspace's one-command-at-a-time rule
// around the command policy and runner of Development/Commands.

#include <cmath>
#include <stop_token>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Commands/CommandPolicy.h"
#include "Development/Commands/GuardedCommand.h"
#include "Development/Commands/SandboxMessages.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"

namespace tessal {
namespace {

constexpr const char* kBusyMessage = "Wait for the current project command to finish.";

}  // namespace

DevelopmentWorkspace::CheckedCommand DevelopmentWorkspace::checkedCommand(const std::string& command, double timeout,
                                                                          bool approved) {
    task::checkCancellation();
    {
        std::lock_guard lock(commandMutex_);
        if (commandRunning_) throw DevelopmentError(kBusyMessage);
    }
    // The checks look at the file system (the executable, the sandbox), so they run
    // without the lock.
    auto arguments = CommandPolicy::arguments(command);
    CommandPolicy::validate(arguments);
    if (auto reason = CommandPolicy::approvalRequirement(command, rootURL()); reason && !approved) {
        throw DevelopmentError(*reason);
    }
    if (!(timeout > 0) || !std::isfinite(timeout) || timeout > 900) {
        throw DevelopmentError("Command timeout must be between 0 and 900 seconds.");
    }
    if (auto message = sandboxUnavailableMessage()) throw DevelopmentError(*message);
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    auto executable = CommandPolicy::executable(arguments[0], rest, rootURL());
    if (!approved && !CommandPolicy::isTrustedExecutable(executable)) {
        throw DevelopmentError("Review commands that use a custom executable before running them.");
    }
    return {std::move(executable), std::move(rest)};
}

void DevelopmentWorkspace::preflightCommand(const std::string& command, double timeout, bool approved) {
    checkedCommand(command, timeout, approved);
}

CommandResult DevelopmentWorkspace::runCommand(const std::string& command, double timeout, bool approved,
                                               const std::function<void(std::string_view)>& onOutput) {
    auto [executable, rest] = checkedCommand(command, timeout, approved);
    auto runFolder = storage_ / "commands" / Uuid::random().text();
    StoragePaths::createPrivateDirectory(runFolder);
    {
        // Another command may have started while this one was checked.
        std::lock_guard lock(commandMutex_);
        if (commandRunning_) throw DevelopmentError(kBusyMessage);
        commandRunning_ = true;
    }
    // The command runs without holding the workspace, so other calls go on meanwhile.
    struct Finish {
        DevelopmentWorkspace& workspace;
        ~Finish() {
            std::lock_guard lock(workspace.commandMutex_);
            workspace.commandRunning_ = false;
        }
    } finish{*this};
    CommandState state;
    std::stop_callback onCancel(task::currentStopToken(), [&state] { state.cancel(); });
    return GuardedCommand::run(command, executable, rest, rootURL(), runFolder, timeout, state, onOutput);
}

}  // namespace tessal
