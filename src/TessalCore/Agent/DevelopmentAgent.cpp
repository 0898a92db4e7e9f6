/*
 * Admits one run at a time and hands the actual work to a DevelopmentRun. Settings are stored
 * under the mutex while the agent is idle; starting a run copies them and raises the running flag
 * in the same locked step, and a scope object lowers the flag when the run returns or throws. The
 * run works from its copy, while a changed project is written back through adoptWorkspace.
 * Failures are recorded through a static helper that works on the run's progress, not on the
 * agent's fields.
 */
#include "TessalCore/Agent/DevelopmentAgent.h"

#include <utility>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"
#include "TessalCore/TaskState/TessalDevelopmentVerification.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {
namespace {

// An error without a sentence of its own still gets a non-empty description, so the saved task and
// the status event have something to show.
std::string describe(const std::exception_ptr& error) {
    if (auto sentence = errorSentence(error); !sentence.empty()) return sentence;
    return "The operation could not be completed.";
}

// Resets the running flag on every way out of a run.
class RunningScope {
public:
    // Create it only after beginRunning has succeeded. Copying is deleted because a second
    // destructor would call the end function again and could clear the flag of a later run.
    explicit RunningScope(std::function<void()> end) : end_(std::move(end)) {}
    ~RunningScope() { end_(); }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    std::function<void()> end_;
};

}  // namespace

DevelopmentAgent::DevelopmentAgent(std::shared_ptr<ModelProvider> client,
                                   std::shared_ptr<DevelopmentWorkspace> workspace, RequestUserInput requestUserInput,
                                   SubagentEventHandler onSubagentEvent)
    : client_(std::move(client)),
      requestUserInput_(std::move(requestUserInput)),
      onSubagentEvent_(std::move(onSubagentEvent)),
      workspace_(std::move(workspace)) {}

DevelopmentAgent::~DevelopmentAgent() = default;

bool DevelopmentAgent::isCancellation(const std::exception_ptr& error) {
    // The qualifier is needed: an unqualified call would find this member and recurse. The second
    // test turns a provider error that surfaces after a cancel into a cancellation too.
    return tessal::isCancellation(error) || task::isCancelled();
}

// The caller must already hold mutex_. It reads running_ directly because isRunning would lock the
// same non-recursive mutex again.
void DevelopmentAgent::refuseWhileRunning() const {
    if (running_) throw DevelopmentAgentError::alreadyRunning();
}

// As with the other configure methods, check and store share one lock, so no run can start between
// them. The value stays for later runs until it is replaced, as endRunning clears only the flag.
void DevelopmentAgent::configureFileOperationAccess(TessalDevelopmentFileOperationAccess access) {
    std::lock_guard lock(mutex_);
    refuseWhileRunning();
    fileOperationAccess_ = std::move(access);
}

void DevelopmentAgent::configureFolderAccess(TessalDevelopmentFolderAccess access) {
    std::lock_guard lock(mutex_);
    refuseWhileRunning();
    folderAccess_ = std::move(access);
}

void DevelopmentAgent::configureSession(TessalDevelopmentSessionContext session) {
    std::lock_guard lock(mutex_);
    refuseWhileRunning();
    sessionContext_ = std::move(session);
}

void DevelopmentAgent::configureCommandApproval(TessalProjectApprovalMode mode) {
    std::lock_guard lock(mutex_);
    refuseWhileRunning();
    commandApprovalMode_ = mode;
}

bool DevelopmentAgent::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

// Returns its own shared pointer, so the caller's workspace stays alive even if adoptWorkspace
// replaces the stored one right afterwards.
std::shared_ptr<DevelopmentWorkspace> DevelopmentAgent::workspace() const {
    std::lock_guard lock(mutex_);
    return workspace_;
}

// Tests and sets the flag under one lock. If two threads both pass the early check in run, the
// second one throws here and leaves the first run's flag alone.
DevelopmentAgent::Configuration DevelopmentAgent::beginRunning() {
    std::lock_guard lock(mutex_);
    refuseWhileRunning();
    running_ = true;
    return Configuration{sessionContext_, commandApprovalMode_, folderAccess_, fileOperationAccess_, workspace_};
}

void DevelopmentAgent::endRunning() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

// Has no refuseWhileRunning, since it serves a run in progress. The workspace inside the
// Configuration already handed out does not change with it.
void DevelopmentAgent::adoptWorkspace(std::shared_ptr<DevelopmentWorkspace> workspace) {
    std::lock_guard lock(mutex_);
    workspace_ = std::move(workspace);
}

DevelopmentResult DevelopmentAgent::run(DevelopmentRunParameters parameters) {
    {
        // An early check only, so that a busy agent reports alreadyRunning before any fault in the
        // goal. The lock is released before the goal is examined; beginRunning decides for good.
        std::lock_guard lock(mutex_);
        refuseWhileRunning();
    }
    // Trimming decides whether a goal exists at all: one made only of blanks becomes empty and is
    // refused before the flag is raised.
    std::string trimmedGoal = TessalDevelopmentTaskText::trimmed(parameters.goal);
    if (trimmedGoal.empty()) throw DevelopmentAgentError::invalidGoal();
    // A goal that must travel as a text attachment keeps its own spacing.
    std::string goalText =
        TessalDevelopmentTaskLimits::requiresTextAttachment(trimmedGoal) ? parameters.goal : trimmedGoal;
    // The limit counts bytes of the text actually sent, so the outer spacing of an attached goal
    // counts as well. A goal of exactly the maximum passes.
    if (goalText.size() > TessalDevelopmentTaskLimits::maximumGoalBytes) throw DevelopmentAgentError::contextBudget();

    Configuration configuration = beginRunning();
    // Declared before developmentRun, so it is destroyed after it: the agent accepts a new run
    // only once the old run object is gone. The lambda holds a bare this, so the agent must
    // outlive the call.
    RunningScope running([this] { endRunning(); });
    DevelopmentRun developmentRun(*this, std::move(configuration), std::move(parameters), std::move(trimmedGoal),
                                  std::move(goalText));
    return developmentRun.execute();
}

DevelopmentExchange DevelopmentAgent::steeringExchange(const std::vector<TessalSteeringMessage>& messages) {
    std::vector<DevelopmentMessage> converted;
    converted.reserve(messages.size());
    for (const auto& message : messages) converted.emplace_back("user", message.content);
    return DevelopmentExchange(std::move(converted));
}

// The outcome is set in memory first and then saved. A failed save is caught here so that it
// cannot replace the error being recorded; without an event handler it passes silently.
void DevelopmentAgent::recordTaskFailure(const std::exception_ptr& error, TessalDevelopmentRunProgress& progress,
                                         const DevelopmentRunParameters::EventHandler& onEvent) {
    auto status = isCancellation(error) ? TessalDevelopmentTaskStatus::stopped : TessalDevelopmentTaskStatus::failed;
    // `finish` drops U+0000 and cuts the detail to the summary allowance on a scalar boundary.
    progress.state.finish(status, describe(error));
    try {
        progress.store.save(progress.state);
    } catch (...) {
        TessalDevelopmentCheckpointFailure failure(describe(std::current_exception()));
        if (onEvent) {
            onEvent(DevelopmentEvent(DevelopmentEvent::Kind::status,
                                     std::string(DevelopmentEvent::taskCheckpointUnavailableMessage), std::nullopt,
                                     std::nullopt, std::nullopt, failure.message()));
        }
    }
}

bool DevelopmentAgent::requiresVerification(std::string_view path) {
    return TessalDevelopmentVerification::requiresVerification(path);
}

bool DevelopmentAgent::isVerificationCommand(std::string_view command) {
    return TessalDevelopmentVerification::isVerificationCommand(command);
}

}  // namespace tessal
