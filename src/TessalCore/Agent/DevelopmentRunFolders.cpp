// The run's create_folder and open_project_folder calls: the guards against misuse
// (plan mode, a lookup, a folder that should be a move, destinations already refused,
// moving late in a task), the approvals for a folder outside the project and for
// moving the conversation, the last look for new guidance, and the folder's creation.
// An approved move goes on in DevelopmentRunProjectMove.cpp.

#include <filesystem>
#include <optional>
#include <string>

#include "Development/FileOperations/TessalFolderCreation.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/OneShotGate.h"
#include "Platform/PathContainment.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/TaskState/TessalDevelopmentFolderIntent.h"
#include "TessalCore/Tools/TessalDevelopmentFolderTool.h"

namespace tessal {
namespace {

constexpr const char* kPlanMode = "Plan mode is read-only. Folder creation and project switching are unavailable.";
constexpr const char* kLookup = "Use read-only tools for this lookup and continue in the current project.";
constexpr const char* kUseOpen = "Use open_project_folder to move the conversation to an existing folder.";
constexpr const char* kRefusedBefore =
    "This folder destination was declined or unavailable. Continue in the current project.";
constexpr const char* kMissing = "The destination folder does not exist. Continue in the current project.";
constexpr const char* kMoveOnce =
    "Move the conversation once, before editing files, running commands or external actions.";
constexpr const char* kOutsideUnavailable = "Folder creation outside this project is unavailable in this run.";
constexpr const char* kMoveDeclined = "The user declined the move. Continue in the current project.";
constexpr const char* kCreationDeclined = "Folder creation was declined. No folder was created.";
constexpr const char* kMoveUnavailable = "Moving the conversation is unavailable in this run.";

constexpr const char* kActiveProject = ". This is the active project. File paths and commands start here.";
constexpr const char* kCurrentProject = ". Continue in the current project.";

// Without a handler nobody can be asked, which counts as a refusal.
bool approvedThrough(const DevelopmentRunParameters::ApproveCommand& handler, const CommandApproval& approval) {
    if (!handler) return false;
    return awaitReply<bool>(task::currentStopToken(),
                            [&](OneShotReply<bool> reply) { handler(approval, std::move(reply)); });
}

}  // namespace

DevelopmentToolAnswer DevelopmentRun::folderCall(const DevelopmentToolCall& call) {
    using namespace TessalDevelopmentFolderIntent;
    if (parameters.mode == DevelopmentMode::plan) throw DevelopmentAgentError::invalidTool(kPlanMode);
    if (isLookup(currentRequestText)) throw DevelopmentAgentError::invalidTool(kLookup);
    const std::filesystem::path root = workspace->rootURL();
    const TessalDevelopmentFolderRequest request = TessalDevelopmentFolderTool::decode(call, root);
    if (!request.openAsProject && !conversationMoved && isMoveRequest(currentRequestText))
        throw DevelopmentAgentError::invalidTool(kUseOpen);

    // Both lookups refuse links and ".." in the part of the path that exists, so the
    // destination is a real location and a prefix test against the root is sound.
    const TessalFolderCreationRequest creation(request.path, root);
    const std::optional<std::filesystem::path> existing = TessalFolderCreation::existingDestination(creation);
    const std::filesystem::path destination = existing ? *existing : TessalFolderCreation::destination(creation);
    const std::string path = destination.string();
    if (declinedFolderPaths.contains(path)) throw DevelopmentAgentError::invalidTool(kRefusedBefore);
    if (request.openAsProject && !existing) {
        declinedFolderPaths.insert(path);
        throw DevelopmentAgentError::invalidTool(kMissing);
    }

    bool moveApproved = false;
    const std::string rootPath = root.string();
    if (path != rootPath) {
        if (request.openAsProject) {
            if (conversationMoved || !commands.empty() || !runProgress->canMoveToProject() || !folderAccess)
                throw DevelopmentAgentError::invalidTool(kMoveOnce);
            const bool approved = approvedThrough(
                parameters.approveCommand, CommandApproval(path, "Move this conversation to the existing folder.",
                                                           TessalDevelopmentApprovalAction::moveConversation));
            task::checkCancellation();
            if (!approved) {
                declinedFolderPaths.insert(path);
                throw DevelopmentAgentError::invalidTool(kMoveDeclined);
            }
            moveApproved = true;
        } else if (!paths::isStrictlyWithin(path, rootPath)) {
            if (!folderAccess) throw DevelopmentAgentError::invalidTool(kOutsideUnavailable);
            if (commandApprovalMode != TessalProjectApprovalMode::fullAccess) {
                const auto& approveCreation = folderAccess->approveCreation;
                const bool approved = awaitReply<bool>(task::currentStopToken(), [&](OneShotReply<bool> reply) {
                    approveCreation(destination, std::move(reply));
                });
                task::checkCancellation();
                if (!approved) {
                    declinedFolderPaths.insert(path);
                    throw DevelopmentAgentError::invalidTool(kCreationDeclined);
                }
            }
        }
    }

    // The last look for new guidance before the folder call takes effect.
    if (auto skipped = skipForNewSteering(call)) return std::move(*skipped);

    if (moveApproved) {
        // The run takes its folder access when it starts; should it ever be gone here,
        // the call must not claim a move that did not happen.
        if (!folderAccess) throw DevelopmentAgentError::invalidTool(kMoveUnavailable);
        return moveConversation(call, creation, *existing);
    }

    bool created = false;
    if (!request.openAsProject) {
        emit(DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, "Creating folder", call.name(), path));
        created = TessalFolderCreation::create(creation).created;
    }
    task().recordDecision("Folder available at " + path);
    saveProgress();
    if (created) runControl.recordProgress();

    const std::string output = std::string(created ? "Created folder at " : "Folder already exists at ") + path +
                               (request.openAsProject ? kActiveProject : kCurrentProject);
    const std::string reply = DevelopmentToolReply::toolResponse(true, output, kDevelopmentReplyBytes);
    const std::string eventTool =
        request.openAsProject ? std::string(TessalDevelopmentFolderTool::openName) : call.name();
    DevelopmentToolAnswer answer;
    answer.completion = [this, call, reply, eventTool, path] {
        roundMessages.push_back(DevelopmentToolReply::toolMessage(call, reply));
        emit(DevelopmentEvent(DevelopmentEvent::Kind::toolFinished, "Folder is ready", eventTool, path));
        runControl.observe(call, reply);
    };
    return answer;
}

}  // namespace tessal
