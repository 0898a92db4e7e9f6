// Running project commands in the sandbox.

#include <cmath>
#include <stop_token>

#include "Development/Commands/CommandPolicy.h"
#include "Development/Workspace/DevelopmentError.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Development/Commands/GuardedCommand.h"
#include "Development/Commands/SandboxMessages.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"

namespace tessal {

CommandResult DevelopmentWorkspace::runCommand(const std::string& command, double timeout, bool approved,
                                               const std::function<void(std::string_view)>& onOutput) {
    std::filesystem::path runFolder;
    std::string executable;
    std::vector<std::string> arguments;
    {
        std::lock_guard lock(mutex_);
        task::checkCancellation();
        if (commandRunning_) throw DevelopmentError("Wait for the current project command to finish.");
        arguments = CommandPolicy::arguments(command);
        CommandPolicy::validate(arguments);
        if (auto reason = CommandPolicy::approvalRequirement(command); reason && !approved) {
            throw DevelopmentError(*reason);
        }
        if (!(timeout > 0) || !std::isfinite(timeout) || timeout > 900) {
            throw DevelopmentError("Command timeout must be between 0 and 900 seconds.");
        }
        if (auto message = sandboxUnavailableMessage()) throw DevelopmentError(*message);
        std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
        executable = CommandPolicy::executable(arguments[0], rest, rootURL_);
        if (!approved && !CommandPolicy::isTrustedExecutable(executable)) {
            throw DevelopmentError("Review commands that use a custom executable before running them.");
        }
        arguments = std::move(rest);
        runFolder = storage_ / "commands" / Uuid::random().text();
        StoragePaths::createPrivateDirectory(runFolder);
        commandRunning_ = true;
    }
    // The command runs without holding the workspace, so other calls go on meanwhile.
    struct Finish {
        DevelopmentWorkspace& workspace;
        ~Finish() {
            std::lock_guard lock(workspace.mutex_);
            workspace.commandRunning_ = false;
        }
    } finish{*this};
    CommandState state;
    std::stop_callback onCancel(task::currentStopToken(), [&state] { state.cancel(); });
    return GuardedCommand::run(command, executable, arguments, rootURL_, runFolder, timeout, state, onOutput);
}

}  // namespace tessal
