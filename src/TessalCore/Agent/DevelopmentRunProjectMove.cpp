// Moving the conversation, with its unfinished task, to another existing folder after
// the user approved it: the destination is checked again, the new project is opened
// and the run's opening messages composed for it, and the application moves the
// conversation. Only once it has done so does the run switch: the task continues in a
// new checkpoint there, and the old project's checkpoint is closed as continued.

#include <memory>
#include <utility>

#include "Development/FileOperations/TessalFolderCreation.h"
#include "Development/Guidance/TessalProjectGuidance.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/BoundedDevelopmentMessages.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/OneShotGate.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Tools/TessalDevelopmentFolderTool.h"

namespace tessal {
namespace {

constexpr const char* kChangedDuringReview =
    "The destination folder changed during review. Continue in the current project.";
constexpr const char* kRootChanged = "The reviewed project path changed.";

}  // namespace

DevelopmentToolAnswer DevelopmentRun::moveConversation(const DevelopmentToolCall& call,
                                                       const TessalFolderCreationRequest& creation,
                                                       const std::filesystem::path& reviewed) {
    const std::string path = reviewed.string();
    const std::string eventTool(TessalDevelopmentFolderTool::openName);
    // The folder may have been removed or replaced while the user read the question.
    if (TessalFolderCreation::existingDestination(creation) != reviewed) {
        declinedFolderPaths.insert(path);
        throw DevelopmentAgentError::invalidTool(kChangedDuringReview);
    }
    emit(DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, "Opening project", eventTool, path));

    auto destination = std::make_shared<DevelopmentWorkspace>(reviewed);
    if (destination->rootURL() != reviewed) throw DevelopmentAgentError::invalidTool(kRootChanged);
    const std::optional<std::string> guidance = TessalProjectGuidance::read(destination->rootURL());

    // The opening messages for the new root, composed as at the start of the run; the
    // run's own stay in force until the application has moved the conversation.
    std::string movedPrompt;
    std::vector<DevelopmentMessage> movedBase;
    {
        auto keptWorkspace = workspace;
        auto keptGuidance = std::move(projectGuidanceText);
        auto keptPrompt = std::move(systemPrompt);
        auto keptBase = std::move(baseMessages);
        auto restore = [&] {
            movedPrompt = std::exchange(systemPrompt, std::move(keptPrompt));
            movedBase = std::exchange(baseMessages, std::move(keptBase));
            projectGuidanceText = std::move(keptGuidance);
            workspace = std::move(keptWorkspace);
        };
        workspace = destination;
        projectGuidanceText = guidance;
        try {
            composeBaseMessages();
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }
    boundedDevelopmentMessages(movedBase, {}, messageBudget.maximumBytes);
    TessalDevelopmentRunProgress movedProgress = runProgress->moved(*destination, sessionContext);
    task::checkCancellation();

    const auto& openProject = folderAccess->openProject;
    awaitReply<std::monostate>(task::currentStopToken(),
                               [&](OneShotReply<std::monostate> reply) { openProject(destination, std::move(reply)); });

    // The application has moved the conversation: from here on nothing goes back.
    TessalDevelopmentRunProgress previous = *runProgress;
    adoptWorkspace(destination);
    systemPrompt = std::move(movedPrompt);
    baseMessages = std::move(movedBase);
    projectGuidanceText = guidance;
    *runProgress = std::move(movedProgress);
    saveProgress();
    previous.state.finish(TessalDevelopmentTaskStatus::completed, "Task continued in " + path);
    previous.save();

    // Earlier changes of the new project are not this run's, and nothing there is read yet.
    changeBaseline.clear();
    for (const auto& change : workspace->changes()) changeBaseline[change.path] = change.after;
    workspace->beginTaskReadScope();
    workspace->setFileOperationReferences(
        [folder = workspace->taskStateDirectoryURL(), project = workspace->rootURL().string()] {
            return TessalDevelopmentTaskStore::pendingFileOperationIDs(folder, project);
        });
    gitContext = TessalDevelopmentGitContext();
    runControl.recordProgress();

    const std::string reply = DevelopmentToolReply::toolResponse(
        true, "Folder already exists at " + path + ". This is the active project. File paths and commands start here.",
        kDevelopmentReplyBytes);
    DevelopmentToolAnswer answer;
    answer.completion = [this, call, reply, eventTool, path] {
        roundMessages.push_back(DevelopmentToolReply::toolMessage(call, reply));
        emit(DevelopmentEvent(DevelopmentEvent::Kind::toolFinished, "Folder is ready", eventTool, path));
        runControl.observe(call, reply);
        conversationMoved = true;
    };
    return answer;
}

}  // namespace tessal
