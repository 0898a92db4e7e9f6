#pragma once

// The run of one development task: one member function per stage, and the state the
// stages share, private and grouped by the stage that sets it up. DevelopmentAgent::run
// makes one on the caller's worker thread and calls `execute`; tests of the tools drive
// the set-up stages and then `dispatch` one batch at a time, and read what the stages left
// through the const accessors.
//
// Where the tool stages plug in:
// - `dispatchBatch()` (DevelopmentRunDispatch.cpp) handles the calls of one reply in
//   order. `beginBatch` has prepared `batchCalls`, `batchFacts` and `roundMessages`
//   (the reply first); the dispatch appends exactly one tool message per call to
//   `roundMessages` (asserted before the round end) and may fill `pendingSteering`, `answerMessages` and
//   `imageObservations`. A cancellation, a checkpoint failure or a failed
//   `runControl.observe` leaves it as an exception, which ends the run through the
//   error exit. Tool handlers are further member functions beside it.
// - `endRound()` (DevelopmentRunRoundEnd.cpp) follows every batch: it turns the batch
//   into exchanges and closes the round in the run control, and answers a pause when
//   the run must stop taking rounds (stagnation).
// Every other stage is in DevelopmentRun.cpp (set-up, system text, rounds, replies and
// recovery) and DevelopmentRunFinish.cpp (finishing, pausing, the error exit).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Development/Commands/CommandResult.h"
#include "Development/FileOperations/TessalFolderCreation.h"
#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Basics/DevelopmentToolTable.h"
#include "ModelDomain/Basics/TessalDevelopmentEffortBudget.h"
#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentExchange.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "TessalCore/Agent/DevelopmentAgent.h"
#include "TessalCore/Agent/DevelopmentBatchRules.h"
#include "TessalCore/Agent/DevelopmentInvocation.h"
#include "TessalCore/Agent/DevelopmentResult.h"
#include "TessalCore/Agent/DevelopmentRunParameters.h"
#include "TessalCore/Agent/DevelopmentToolAnswering.h"
#include "TessalCore/TaskState/TessalDevelopmentGitContext.h"
#include "TessalCore/TaskState/TessalDevelopmentRunControl.h"
#include "TessalCore/TaskState/TessalDevelopmentRunLimits.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"
#include "TessalCore/TaskState/TessalDevelopmentToolImagePreparation.h"
#include "TessalCore/TaskState/TessalDevelopmentVerificationState.h"
#include "TessalCore/TaskState/TessalDevelopmentWorkCycle.h"
#include "TessalCore/Tools/TessalDevelopmentPlanTool.h"

namespace tessal {

// The bound on every tool reply the run sends back to the model.
inline constexpr std::int64_t kDevelopmentReplyBytes =
    static_cast<std::int64_t>(TessalDevelopmentRunLimits::toolOutputBytes);

// Why the run stops taking rounds without finishing.
struct DevelopmentPause {
    // Absent at the overall safety limit.
    std::optional<std::string> message;
    // The model's findings, after repeated actions without progress.
    std::optional<std::string> findingsSummary;
};

class DevelopmentRun {
public:
    // `trimmedGoal` passed the goal checks; `goalText` is what the model is given.
    DevelopmentRun(DevelopmentAgent& agent, DevelopmentAgent::Configuration configuration,
                   DevelopmentRunParameters parameters, std::string trimmedGoal, std::string goalText);
    DevelopmentRun(const DevelopmentRun&) = delete;
    DevelopmentRun& operator=(const DevelopmentRun&) = delete;

    // The whole run after the goal checks: set-up, rounds, and the finish, the pause or
    // the error exit.
    DevelopmentResult execute();

    // ---- The stages `execute` begins with; a test of the tools calls the three in this
    // order and then hands batches to `dispatch`.
    // Set-up from the read scope on; records nothing until the checkpoint is reconciled.
    void setUp();
    // The system text and base messages for the current workspace; composed again
    // after the conversation moved to another project.
    void composeBaseMessages();
    // The run state and the opening event.
    void openRounds();

    // ---- The batch entry point: `calls` as a reply that carries only them brings them.
    // Prepares the batch, dispatches it under the batch rules and answers the tool
    // messages, one per call in order. What ends the run leaves it as an exception; the
    // round keeps the messages made until then.
    std::vector<DevelopmentMessage> dispatch(const std::vector<DevelopmentToolCall>& calls);
    // The round end that follows every batch: the exchange, and a pause when the run must
    // stop taking rounds.
    std::optional<DevelopmentPause> endRound();

    // ---- What the stages left, read-only.
    // The reply message, then one tool message per call of the current batch.
    const std::vector<DevelopmentMessage>& round() const { return roundMessages; }
    const std::vector<TessalSteeringMessage>& pendingGuidance() const { return pendingSteering; }
    const std::vector<DevelopmentExchange>& exchangeHistory() const { return exchanges; }
    const TessalDevelopmentRunControl& control() const { return runControl; }
    const TessalDevelopmentVerificationState& verificationState() const { return verification; }
    const std::set<std::string>& declinedCalls() const { return declinedCallKeys; }
    const std::set<std::string>& declinedFolders() const { return declinedFolderPaths; }
    bool movedConversation() const { return conversationMoved; }
    const std::string& systemText() const { return systemPrompt; }
    const std::shared_ptr<DevelopmentWorkspace>& projectWorkspace() const { return workspace; }
    // The task checkpoint; open from set-up on.
    const TessalDevelopmentRunProgress& progress() const { return *runProgress; }
    const TessalDevelopmentTaskState& taskState() const { return runProgress->state; }
    // The external tool of this run named `name`, among those set-up offered (plan mode
    // offers only read-only ones); nothing when none.
    const DevelopmentExternalTool* offeredExternalTool(const std::string& name) const;
    // The base messages with the checkpoint's reference text.
    std::vector<DevelopmentMessage> checkpointBase() const;
    // The paths of the workspace's changes that are new or different in this run.
    std::vector<std::string> runChanges() const;

private:
    // Arranges, for tests, states that the stages reach only through a provider, the user
    // or the application (tests/TessalCore/Agent/DevelopmentRunTestPeer.h).
    friend class DevelopmentRunTestPeer;

    // ---- The agent, the parameters and the configuration the run started with.
    DevelopmentAgent& agent;
    DevelopmentRunParameters parameters;
    std::shared_ptr<ModelProvider> client;
    // The project of the run; replaced only through `adoptWorkspace`.
    std::shared_ptr<DevelopmentWorkspace> workspace;
    std::optional<TessalDevelopmentSessionContext> sessionContext;
    TessalProjectApprovalMode commandApprovalMode = TessalProjectApprovalMode::approveForMe;
    std::optional<TessalDevelopmentFolderAccess> folderAccess;
    std::optional<TessalDevelopmentFileOperationAccess> fileOperationAccess;

    // ---- Set-up.
    std::string trimmedGoal;
    std::string goalText;
    std::set<std::string> declinedFolderPaths;
    std::set<std::string> declinedCallKeys;
    // The non-native tools offered in every request.
    std::vector<DevelopmentExternalTool> toolCatalogue;
    std::size_t offeredExternalToolCount = 0;
    // The task checkpoint; open from set-up on.
    std::optional<TessalDevelopmentRunProgress> runProgress;
    std::string userRequestText;
    AgentEffort resolvedEffort = AgentEffort::balanced;
    std::vector<TessalImageAttachment> sessionImages;
    std::optional<std::string> projectGuidanceText;
    LocalModel selectedModel;
    TessalDevelopmentMessageBudget messageBudget = TessalDevelopmentMessageBudget::standard;
    TessalDevelopmentEffortBudget effortBudget;
    // Path to after-text of every change the workspace held when the run started.
    std::map<std::string, std::string> changeBaseline;

    // ---- System text and the opening messages of every request.
    std::string systemPrompt;
    std::vector<DevelopmentMessage> baseMessages;

    // ---- Run state, for the whole run.
    std::vector<DevelopmentExchange> exchanges;
    TessalDevelopmentRunControl runControl;
    TessalDevelopmentWorkCycle workCycle{0};
    TessalDevelopmentGitContext gitContext;
    std::vector<CommandResult> commands;
    std::set<std::string> declinedCommandKeys;
    // Steering folded into `exchanges` whose acknowledgement is still due.
    std::vector<TessalSteeringMessage> appliedSteering;
    std::unique_ptr<TessalDevelopmentToolImagePreparation> toolImagePreparation;
    // changeVersion, verifiedChangeVersion, checkOutstanding, unverifiedChanges,
    // verificationAttempts and verificationReminderPending; changed only through its methods.
    TessalDevelopmentVerificationState verification;
    bool workCycleContinued = false;
    bool conversationMoved = false;
    std::int64_t usedHelperTasks = 0;
    // Reminders given since the progress version last advanced.
    std::int64_t recoveryReminders = 0;
    // What the folder tools judge intents against: the goal, then the latest steering.
    std::string currentRequestText;

    // ---- The current round.
    std::vector<DevelopmentMessage> requestMessages;
    std::vector<DevelopmentMessage> compactedMessages;
    int inferenceRecoveries = 0;
    std::int64_t progressVersionAtRoundStart = 0;

    // ---- The current batch (the tool calls of one reply).
    std::vector<DevelopmentToolCall> batchCalls;
    DevelopmentBatchFacts batchFacts;
    // The reply message, then one tool message per call.
    std::vector<DevelopmentMessage> roundMessages;
    std::vector<DevelopmentMessage> answerMessages;
    std::vector<DevelopmentMessage> imageObservations;
    std::vector<TessalSteeringMessage> pendingSteering;
    // Every user message of the exchanges so far without an image observation.
    std::vector<DevelopmentMessage> userContextMessages;

    // ---- The other stages, in the order a run meets them.
    DevelopmentResult runRounds();
    // The top of a round up to the request: work cycle, steering, request messages,
    // compaction, acknowledgements and the step event. Answers a pause instead.
    std::optional<DevelopmentPause> beginRound();
    void applySteering();
    // The round's inference with its bounded recovery; answers a usable reply.
    DevelopmentStep infer();
    // Checks and records a usable reply; true when its tool calls go to the dispatch.
    bool acceptReply(const DevelopmentStep& reply);
    // The batch of `reply`'s tool calls: its facts, the round's first message, empty
    // answers, observations and steering, and the user messages so far.
    void beginBatch(const DevelopmentMessage& reply);
    void dispatchBatch();

    // ---- Tool calls (DevelopmentRunDispatch.cpp, DevelopmentRunFileTools.cpp).
    // The completion and failure routine over this run's round.
    DevelopmentToolAnswering answering();
    // One call that passed the batch rules: the handler its name chooses. Whatever it
    // throws goes to the failure routine; its answer is completed afterwards, so an
    // error of the completion ends the run instead of answering the call twice.
    DevelopmentToolAnswer handleCall(const DevelopmentToolCall& call);
    // Decoding, the plan-mode rule, the command check and the started event, then the tool.
    DevelopmentToolAnswer nativeTool(const DevelopmentToolCall& call);
    DevelopmentToolAnswer listFiles(const DevelopmentInvocation::List& list);
    DevelopmentToolAnswer readFile(const DevelopmentInvocation::Read& read);
    DevelopmentToolAnswer searchFiles(const DevelopmentInvocation::Search& search);
    DevelopmentToolAnswer writeFile(const DevelopmentToolCall& call, const DevelopmentInvocation::Write& write);
    DevelopmentToolAnswer editFile(const DevelopmentToolCall& call, const DevelopmentInvocation::Edit& edit);
    // The file changed on disk although the workspace reports a failure.
    void recordUnsavedChange(const std::string& path);

    // ---- File operations, folders and the conversation's move
    // (DevelopmentRunFileOperations.cpp, DevelopmentRunFolders.cpp, DevelopmentRunProjectMove.cpp).
    // Each answers through the answer's `completion`, with its own events.
    DevelopmentToolAnswer fileOperationCall(const DevelopmentToolCall& call);
    // The answer for an operation attempted before that may not run again; nothing otherwise.
    std::optional<DevelopmentToolAnswer> previousFileOperation(const DevelopmentToolCall& call,
                                                               const DevelopmentToolCall& identity);
    // A cleared operation: the last look for steering, the intent, the operation, its record.
    DevelopmentToolAnswer applyFileOperation(const DevelopmentToolCall& call,
                                             const TessalPreparedProjectFileOperation& prepared,
                                             const DevelopmentToolCall& identity);
    DevelopmentToolAnswer folderCall(const DevelopmentToolCall& call);
    // After the user approved moving to `reviewed`, the existing folder `creation` named.
    DevelopmentToolAnswer moveConversation(const DevelopmentToolCall& call, const TessalFolderCreationRequest& creation,
                                           const std::filesystem::path& reviewed);

    // ---- Commands (DevelopmentRunCommands.cpp).
    // What a command call carries from its guards to its start and its result.
    struct CommandStart {
        DevelopmentToolCall call;
        std::string command;
        double timeout = 0;
        bool check = false;                      // a build or test
        std::optional<std::string> requirement;  // the command policy's review reason
        DevelopmentToolCall action;  // run_command with the command alone: the decline key and record identity
        bool approved = false;
    };
    // The guards, the review, the last look for steering, the start and the result.
    DevelopmentToolAnswer runCommand(const DevelopmentToolCall& call, const DevelopmentInvocation::Command& command);
    DevelopmentToolAnswer startCommand(const CommandStart& start);
    DevelopmentToolAnswer finishCommand(const CommandStart& start, const CommandResult& result);

    // ---- Plans, questions, helpers and external tools (DevelopmentRunPlans.cpp,
    // DevelopmentRunQuestions.cpp, DevelopmentRunHelpers.cpp, DevelopmentRunExternalTools.cpp).
    DevelopmentToolAnswer updatePlan(const DevelopmentToolCall& call);
    // The one plan application of an accepted update: save, progress, and for a
    // completed stage a new work cycle, compacted exchanges and a fresh stage.
    void applyPlan(const TessalDevelopmentPlanUpdate& update, bool completesStage);
    DevelopmentToolAnswer resumeTask(const DevelopmentToolCall& call);
    // The checkpoint's compact summary as a successful reply.
    std::string checkpointSummaryReply() const;
    DevelopmentToolAnswer requestUserInput(const DevelopmentToolCall& call);
    DevelopmentToolAnswer parallelTasks(const DevelopmentToolCall& call);
    // The reference text the helpers get: the goal, the earlier conversation and the
    // user's guidance so far, each cut to its share.
    std::string coordinationText() const;
    DevelopmentToolAnswer externalTool(const DevelopmentToolCall& call, DevelopmentExternalTool tool);

    // ---- Stagnation (DevelopmentRunRoundEnd.cpp).
    // After `finishRound`: reconsider after one or two rounds without progress, pause after three.
    std::optional<DevelopmentPause> checkStagnation();
    // Closes the inbox, takes what it still held and asks the model for its findings.
    DevelopmentPause stagnationPause();
    // A reply without tool calls: the result when the run ends, nothing when another
    // round follows (a reminder or late steering).
    std::optional<DevelopmentResult> finishReply(const DevelopmentMessage& reply);
    DevelopmentResult pauseEnd(const DevelopmentPause& pause);

    // ---- Shared helpers.
    void emit(DevelopmentEvent event) const;
    TessalDevelopmentTaskState& task() { return runProgress->state; }
    // The handler of a route of the tool table.
    using ToolHandler = DevelopmentToolAnswer (DevelopmentRun::*)(const DevelopmentToolCall&);
    static ToolHandler handlerOf(DevelopmentToolRoute route);
    void saveProgress() { runProgress->save(); }
    // Without a steering inbox, nothing.
    std::vector<TessalSteeringMessage> drainSteering(bool finishingIfEmpty);
    // The last look for new guidance before a reviewed call takes effect: drains the inbox
    // into `pendingSteering`, checks for cancellation and, when the user wrote meanwhile,
    // answers the call as skipped.
    std::optional<DevelopmentToolAnswer> skipForNewSteering(const DevelopmentToolCall& call);
    void closeSteering();
    // The run and the agent continue in `replacement`.
    void adoptWorkspace(std::shared_ptr<DevelopmentWorkspace> replacement);
    bool hasSourceEdits() const;
    // Verification is current and every recorded file still has its recorded content.
    bool verificationCurrent(bool fileEvidenceMatches) const;
    DevelopmentResult result(std::string finalMessage, bool isComplete, std::vector<std::string> changedFiles) const;
    // The text a finish or a pause ends with, before the verified summary: `text`, or
    // the note that later changes remain unverified.
    std::string finalText(const std::string& text, bool fileEvidenceMatches,
                          const std::vector<DevelopmentVerification>& checks) const;

    struct Recovery;
    // One inference request with `compactedMessages`.
    DevelopmentStep attempt();
    // Throws a cancellation once the application quits, so that no model request starts.
    void checkQuit() const;
    // Prepares the next attempt after a recoverable failure; throws when the round's
    // recoveries are used up.
    void recover(const Recovery& recovery);

    // Set once the checkpoint is open and reconciled: from then on every error that
    // ends the run is recorded in it.
    bool recordsFailures_ = false;
};

}  // namespace tessal
