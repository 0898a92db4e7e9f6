#include "TessalConversation/Completion/TessalDevelopmentCompletionStatus.h"

#include "TessalConversation/Text/TessalConversationText.h"
#include "TessalCore/TaskState/TessalDevelopmentVerification.h"

namespace tessal::TessalDevelopmentCompletionStatus {

std::string summary(DevelopmentMode mode, int changedFiles, const std::vector<CommandResult>& commands) {
    using namespace TessalConversationText;
    const std::string head = string(mode == DevelopmentMode::plan ? planReady : finished);
    const std::string changed = format(TessalConversationText::changedFiles, {changedFiles});
    const CommandResult* lastCheck = nullptr;
    for (const CommandResult& command : commands) {
        if (TessalDevelopmentVerification::isVerificationCommand(command.command)) lastCheck = &command;
    }
    std::string checks;
    if (lastCheck) {
        checks = string(lastCheck->timedOut        ? latestCheckTimedOut
                        : lastCheck->exitCode != 0 ? latestCheckFailed
                                                   : latestCheckPassed);
    } else if (!commands.empty()) {
        const CommandResult& last = commands.back();
        checks = string(last.timedOut        ? lastCommandTimedOut
                        : last.exitCode != 0 ? lastCommandFailed
                                             : lastCommandPassed);
    } else {
        checks = string(checksNotRun);
    }
    return format(developmentSummary, {head, changed, checks});
}

}  // namespace tessal::TessalDevelopmentCompletionStatus
