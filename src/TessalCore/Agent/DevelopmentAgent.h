#pragma once

// One development agent: carries one task at a time on one project folder through
// rounds of model inference and tool calls, until the model answers, the task pauses at
// a limit or the run fails. The application creates one per task, configures it and
// calls `run` on a worker thread (Platform/Task.h); cancelling that task stops the run.
//
// One mutex guards the running flag, the configuration and the stored workspace; it is
// never held while the run waits on the provider, the workspace, the steering inbox or
// a handler, so every public method may be called from any thread at any time.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "ModelDomain/Development/DevelopmentExchange.h"
#include "Platform/OneShotGate.h"
#include "TessalCore/Agent/DevelopmentResult.h"
#include "TessalCore/Agent/DevelopmentRunParameters.h"
#include "TessalCore/Agent/TessalUserInputGate.h"
#include "TessalCore/Steering/TessalProjectApprovalMode.h"
#include "TessalCore/Steering/TessalSteeringMessage.h"
#include "TessalCore/TaskState/TessalDevelopmentFolderAccess.h"
#include "TessalCore/TaskState/TessalDevelopmentSessionContext.h"
#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"

namespace tessal {

class DevelopmentRun;
class DevelopmentWorkspace;
class ModelProvider;
struct TessalDevelopmentRunProgress;

class DevelopmentAgent {
public:
    // Puts the agent's questions to the user: returns at once and answers later, from
    // any thread, through the reply. `withdrawn` stops when the run no longer waits
    // (an answer arrived, or the run was cancelled), so the question can be taken down.
    using RequestUserInput = TessalUserInputHandler;
    // Receives the progress of parallel helper tasks; never blocks.
    using SubagentEventHandler = std::function<void(const TessalSubagentEvent& event)>;

    // Without `onSubagentEvent` the agent never offers parallel_tasks, so a helper
    // task's own agent cannot delegate further.
    DevelopmentAgent(std::shared_ptr<ModelProvider> client, std::shared_ptr<DevelopmentWorkspace> workspace,
                     RequestUserInput requestUserInput = {}, SubagentEventHandler onSubagentEvent = {});
    ~DevelopmentAgent();
    DevelopmentAgent(const DevelopmentAgent&) = delete;
    DevelopmentAgent& operator=(const DevelopmentAgent&) = delete;

    // Each throws DevelopmentAgentError::alreadyRunning during a run and changes nothing.
    void configureFileOperationAccess(TessalDevelopmentFileOperationAccess access);
    void configureFolderAccess(TessalDevelopmentFolderAccess access);
    void configureSession(TessalDevelopmentSessionContext session);
    void configureCommandApproval(TessalProjectApprovalMode mode);

    // Blocks on the caller's worker thread until the task finishes or pauses. Throws
    // DevelopmentAgentError (alreadyRunning, invalidGoal, contextBudget, invalidTool),
    // CancellationError when the calling task was cancelled, and the errors of the
    // provider, the workspace, the task store and the handlers unchanged. Once the task
    // checkpoint is open, every error is first recorded in it (stopped or failed).
    DevelopmentResult run(DevelopmentRunParameters parameters);

    bool isRunning() const;
    // The project the agent works on; a run replaces it when the conversation moves.
    std::shared_ptr<DevelopmentWorkspace> workspace() const;
    const std::shared_ptr<ModelProvider>& client() const { return client_; }
    const RequestUserInput& requestUserInput() const { return requestUserInput_; }
    const SubagentEventHandler& onSubagentEvent() const { return onSubagentEvent_; }

    // One exchange with one user-role message per steering message, in order.
    static DevelopmentExchange steeringExchange(const std::vector<TessalSteeringMessage>& messages);
    // The error exit's record: the task becomes stopped (cancellation) or failed with
    // the error's description and is saved. When that save fails, one status event
    // "Task progress could not be saved" tells the user; nothing is thrown.
    static void recordTaskFailure(const std::exception_ptr& error, TessalDevelopmentRunProgress& progress,
                                  const DevelopmentRunParameters::EventHandler& onEvent);
    // Whether a changed file at `path` is code whose change needs a build or test.
    static bool requiresVerification(std::string_view path);
    // Whether a command line is a build or test check of the project.
    static bool isVerificationCommand(std::string_view command);

private:
    friend class DevelopmentRun;

    // What a run reads of the configuration, taken when it starts.
    struct Configuration {
        std::optional<TessalDevelopmentSessionContext> sessionContext;
        TessalProjectApprovalMode commandApprovalMode = TessalProjectApprovalMode::approveForMe;
        std::optional<TessalDevelopmentFolderAccess> folderAccess;
        std::optional<TessalDevelopmentFileOperationAccess> fileOperationAccess;
        std::shared_ptr<DevelopmentWorkspace> workspace;
    };

    // A cancellation error, or any error while the calling task is cancelled.
    static bool isCancellation(const std::exception_ptr& error);
    // Throws alreadyRunning while a run is in progress.
    void refuseWhileRunning() const;
    Configuration beginRunning();
    void endRunning();
    void adoptWorkspace(std::shared_ptr<DevelopmentWorkspace> workspace);

    const std::shared_ptr<ModelProvider> client_;
    const RequestUserInput requestUserInput_;
    const SubagentEventHandler onSubagentEvent_;

    mutable std::mutex mutex_;
    std::shared_ptr<DevelopmentWorkspace> workspace_;
    bool running_ = false;
    std::optional<TessalDevelopmentSessionContext> sessionContext_;
    TessalProjectApprovalMode commandApprovalMode_ = TessalProjectApprovalMode::approveForMe;
    std::optional<TessalDevelopmentFolderAccess> folderAccess_;
    std::optional<TessalDevelopmentFileOperationAccess> fileOperationAccess_;
};

}  // namespace tessal
