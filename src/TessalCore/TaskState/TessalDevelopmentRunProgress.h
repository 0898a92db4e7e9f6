#pragma once

// A development run's handle on its task checkpoint. Opening a run decides whether the
// message starts a new task, continues one of the chat or one handed over from another
// chat; every recorded step (file writes, verification commands, outside actions, and
// reviewed moves, renames and Trash operations written ahead of time) is saved at once,
// so a finished action is on disk before the run goes on. Every recording works on a
// copy that becomes `state` only once it is saved: a failed save changes nothing.
//
// Belongs to the run's thread; `reconcileFileOperations` and `fileEvidenceMatches` wait
// on the workspace, and nothing else may use the same run progress meanwhile.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Development/Commands/CommandResult.h"
#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"
#include "Development/FileOperations/TessalProjectFileOperationResult.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Error.h"
#include "TessalCore/TaskState/DevelopmentVerification.h"
#include "TessalCore/TaskState/TessalDevelopmentSessionContext.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class DevelopmentWorkspace;

// Recorded progress was not saved; the run must not repeat what it completed.
class TessalDevelopmentCheckpointFailure : public Error {
public:
    explicit TessalDevelopmentCheckpointFailure(std::string detail)
        : Error("Completed actions must not be repeated. Task progress could not be saved: " + detail),
          detail_(std::move(detail)) {}
    const std::string& detail() const { return detail_; }

private:
    std::string detail_;
};

struct TessalDevelopmentRunProgress {
    TessalDevelopmentTaskState state;
    TessalDevelopmentTaskStore store;
    std::optional<TessalDevelopmentTaskState> previousTask;
    std::optional<Uuid> restoredTaskID;

    TessalDevelopmentRunProgress(TessalDevelopmentTaskState state, TessalDevelopmentTaskStore store)
        : state(std::move(state)), store(std::move(store)) {}

    // Opens the chat's task folder of the workspace's project, chooses the run's task,
    // saves it as running, and installs the journal's provider of still-referenced
    // operation ids in the workspace.
    static TessalDevelopmentRunProgress open(DevelopmentWorkspace& workspace,
                                             const std::optional<TessalDevelopmentSessionContext>& session,
                                             const std::string& goal);

    void save();
    // `messages` followed by the checkpoint reference, when there is anything to say.
    std::vector<DevelopmentMessage> baseMessages(std::vector<DevelopmentMessage> messages) const;
    std::string previousTaskReference() const;
    // resume_task: the earlier unfinished task of the chat becomes the run's task.
    void resumePreviousTask();

    bool canMoveToProject() const;
    // The same task opened in the destination's task folder; not saved.
    TessalDevelopmentRunProgress moved(DevelopmentWorkspace& destination,
                                       const std::optional<TessalDevelopmentSessionContext>& session) const;
    static TessalDevelopmentRunProgress moving(const TessalDevelopmentTaskState& task,
                                               DevelopmentWorkspace& destination,
                                               const std::optional<Uuid>& conversationID);

    void ensureFileCapacity(const std::string& path) const;
    void recordFile(const std::string& path, std::string_view content, bool changed);
    void recordCheck(const CommandResult& result);
    std::optional<TessalDevelopmentIntegrationProgress> previousIntegration(const DevelopmentToolCall& call) const;
    void recordIntegrationStart(const DevelopmentToolCall& call);
    void recordIntegration(const DevelopmentToolCall& call, const DevelopmentExternalResult& outcome);
    bool fileEvidenceMatches(DevelopmentWorkspace& workspace) const;
    std::vector<DevelopmentVerification> verificationChecks() const;

    // Reviewed file operations; `call` is the prepared operation's canonical identity.
    // Saves a pending intent and a "started" record before the operation is performed.
    void beginFileOperation(const TessalPreparedProjectFileOperation& operation, const DevelopmentToolCall& call);
    void applyFileOperation(const TessalProjectFileOperationResult& result);
    // Settles every pending intent from the workspace's journal; saves at most once.
    void reconcileFileOperations(DevelopmentWorkspace& workspace);
    void declineFileOperation(const DevelopmentToolCall& call);
    // Whether the latest intent of this identity certainly changed nothing.
    bool canRetryFileOperation(const DevelopmentToolCall& call) const;

private:
    // Saves `candidate` and makes it `state`; a failure leaves `state` as it was.
    void persist(TessalDevelopmentTaskState candidate);
};

}  // namespace tessal
