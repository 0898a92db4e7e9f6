#include "TessalCore/Agent/DevelopmentRun.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <string_view>
#include <utility>

#include "Development/Guidance/TessalProjectGuidance.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Basics/DevelopmentToolTable.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TessalDevelopmentInferenceRequest.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "ModelDomain/Providers/TessalDevelopmentInference.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentSystemPrompt.h"
#include "TessalCore/Agent/TessalParallelTaskTool.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"
#include "TessalCore/TaskState/TessalDevelopmentRecoveryGuidance.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"
#include "TessalModelData/Ollama/TessalDevelopmentReplyFailure.h"

namespace tessal {
namespace {

constexpr std::string_view kReservedToolMessage = "A connected tool uses a reserved native tool name.";

constexpr int kMaximumInferenceRecoveries = 2;
constexpr std::size_t kMaximumToolCalls = 4;

constexpr std::string_view kWorkCycleNote =
    "This work cycle has ended; the SAME user task remains active. Continue its unfinished work automatically using "
    "the saved checkpoint and original user guidance. Re-read current files before editing, retain completed stages, "
    "and do not replay completed or declined actions. The build/test allowance has NOT reset. Complete the remaining "
    "stages and verify source changes before finishing. If a real blocker remains, explain it accurately.";

constexpr std::string_view kVerificationNote =
    "Verification still lacks a current successful local build or test. Continue the SAME task and run an "
    "appropriate permitted check before finishing. Re-read files if needed; do not rewrite completed work. Respect "
    "refusals and the remaining build/test allowance. If checking is unavailable or blocked, explain that limitation "
    "and leave the task unfinished; do not claim success.";

constexpr std::string_view kEmptyReplyRecoveryNote =
    "The previous inference returned no visible answer or native tool call. No action was requested or executed by "
    "that response. Continue the same task with a concise answer or valid native tool calls. Preserve user guidance, "
    "completed action records, and all execution restrictions; do not repeat saved actions.";

constexpr std::string_view kOutputLimitRecoveryNote =
    "The previous inference reached its output limit before completing a usable response. No tool call from that "
    "incomplete response was executed. Continue the SAME original task with the same model and request limits. Use "
    "smaller file edits and tool batches instead of generating a large file or several files in one response. "
    "Re-read current files before editing. Preserve all user guidance, completed action records, Plan-mode "
    "restrictions, and command approvals; do not repeat saved actions. Return concise complete text or valid native "
    "tool calls. If the remaining work cannot fit the available budget, report it honestly as unfinished.";

bool hasUserMessage(const DevelopmentExchange& exchange) {
    return std::ranges::any_of(exchange.messages, [](const auto& message) { return message.role == "user"; });
}

bool isUsable(const DevelopmentMessage& reply) {
    return !TessalDevelopmentTaskText::isBlank(reply.content) || (reply.toolCalls && !reply.toolCalls->empty());
}

std::vector<DevelopmentExchange> compacted(const std::vector<DevelopmentExchange>& exchanges) {
    std::vector<DevelopmentExchange> result;
    result.reserve(exchanges.size());
    for (const auto& exchange : exchanges) result.push_back(TessalDevelopmentExchangeCompactor::compact(exchange));
    return result;
}

// After a batch every call has exactly one tool message, so the model sees one answer per call.
// Every call has exactly one tool message. A model may repeat a call id within a batch,
// so the ids are compared as multisets rather than required to be unique.
[[maybe_unused]] bool holdsOneToolMessagePerCall(const std::vector<DevelopmentMessage>& roundMessages,
                                                 const std::vector<DevelopmentToolCall>& calls) {
    std::vector<std::optional<std::string>> answered;
    for (const auto& message : roundMessages) {
        if (message.role == "tool") answered.push_back(message.toolCallID);
    }
    std::vector<std::optional<std::string>> asked;
    for (const auto& call : calls) asked.push_back(call.id);
    std::ranges::sort(answered);
    std::ranges::sort(asked);
    return answered == asked;
}

DevelopmentEvent status(std::string message, std::optional<std::string> content = std::nullopt) {
    return DevelopmentEvent(DevelopmentEvent::Kind::status, std::move(message), std::nullopt, std::nullopt,
                            std::nullopt, std::move(content));
}

}  // namespace

struct DevelopmentRun::Recovery {
    // Thrown when the recoveries are used up; absent for an unusable reply and for a
    // context-budget failure, which get their own errors.
    std::exception_ptr carriedError;
    std::optional<std::string> summary;
    std::optional<std::string_view> note;
    bool contextBudget = false;
};

DevelopmentRun::DevelopmentRun(DevelopmentAgent& agent, DevelopmentAgent::Configuration configuration,
                               DevelopmentRunParameters parameters, std::string trimmedGoal, std::string goalText)
    : agent(agent),
      parameters(std::move(parameters)),
      client(agent.client()),
      workspace(std::move(configuration.workspace)),
      sessionContext(std::move(configuration.sessionContext)),
      commandApprovalMode(configuration.commandApprovalMode),
      folderAccess(std::move(configuration.folderAccess)),
      fileOperationAccess(std::move(configuration.fileOperationAccess)),
      trimmedGoal(std::move(trimmedGoal)),
      goalText(std::move(goalText)) {}

DevelopmentResult DevelopmentRun::execute() {
    try {
        setUp();
        composeBaseMessages();
        openRounds();
        return runRounds();
    } catch (...) {
        std::exception_ptr error = std::current_exception();
        if (!recordsFailures_) throw;
        DevelopmentAgent::recordTaskFailure(error, *runProgress, parameters.onEvent);
        if (DevelopmentAgent::isCancellation(error)) throw CancellationError();
        throw;
    }
}

// ---- Set-up.

void DevelopmentRun::setUp() {
    workspace->beginTaskReadScope();

    for (const auto& tool : parameters.externalTools) {
        // No connected tool may take over one of the agent's own tools.
        if (DevelopmentToolTable::isReserved(tool.name))
            throw DevelopmentAgentError::invalidTool(std::string(kReservedToolMessage));
    }

    for (const auto& tool : parameters.externalTools) {
        if (parameters.mode == DevelopmentMode::agent || tool.isReadOnly) toolCatalogue.push_back(tool);
    }
    offeredExternalToolCount = toolCatalogue.size();
    if (fileOperationAccess) {
        for (const auto& definition : TessalDevelopmentFileOperationTools::definitions()) {
            if (DevelopmentToolTable::allowedIn(definition.name, parameters.mode)) toolCatalogue.push_back(definition);
        }
    }
    // Only an agent whose helpers' progress has somewhere to go may delegate.
    if (agent.onSubagentEvent()) toolCatalogue.push_back(TessalParallelTaskTool::definition());

    runProgress.emplace(TessalDevelopmentRunProgress::open(*workspace, sessionContext, trimmedGoal));
    runProgress->reconcileFileOperations(*workspace);
    recordsFailures_ = true;

    const std::string& originalGoal = task().identity.originalGoal;
    if (originalGoal == trimmedGoal) {
        userRequestText = goalText;
    } else {
        userRequestText = "Resume this original user task:\n" + originalGoal + "\n\nCurrent user request:\n" + goalText;
    }

    // A bare "continue" says nothing about how hard the task is.
    std::string effortText = originalGoal;
    for (const auto& entry : task().progress.context.guidance) {
        if (!TessalDevelopmentContinuationContext::isContinuationRequest(entry)) effortText += "\n" + entry;
    }
    resolvedEffort = resolved(parameters.effort, effortText, 0);

    if (sessionContext) sessionImages = sessionContext->guidance.images;
    TessalDevelopmentImageContext::validate({DevelopmentMessage::withImages("user", trimmedGoal, sessionImages)});

    projectGuidanceText = TessalProjectGuidance::read(workspace->rootURL());

    // With images attached the provider never chooses the model itself.
    selectedModel = client->developmentModel(
        parameters.model, parameters.automaticModelSelection && sessionImages.empty(), resolvedEffort);
    task::checkCancellation();

    if (auto* budgets = dynamic_cast<TessalDevelopmentMessageBudgetProviding*>(client.get()))
        messageBudget = budgets->developmentMessageBudget(selectedModel.name);
    effortBudget = developmentBudget(resolvedEffort);

    for (const auto& change : workspace->changes()) changeBaseline[change.path] = change.after;
}

void DevelopmentRun::composeBaseMessages() {
    DevelopmentSystemPrompt::Conditions conditions;
    conditions.mode = parameters.mode;
    conditions.offeredExternalToolCount = offeredExternalToolCount;
    conditions.delegationAvailable = static_cast<bool>(agent.onSubagentEvent());
    conditions.hasSessionImages = !sessionImages.empty();
    conditions.effort = resolvedEffort;
    conditions.projectRoot = workspace->rootURL();
    systemPrompt = DevelopmentSystemPrompt::compose(conditions);

    // The guidance file as read by this run stands in for the session's own instructions.
    TessalDevelopmentSessionGuidance guidance;
    if (sessionContext) {
        guidance.skillContext = sessionContext->guidance.skillContext;
        guidance.conversationSummary = sessionContext->guidance.conversationSummary;
        guidance.attachedFolders = sessionContext->guidance.attachedFolders;
    }
    guidance.projectInstructions = projectGuidanceText;
    guidance.images = sessionImages;
    baseMessages = developmentBaseMessages(systemPrompt, userRequestText, parameters.conversationContext, guidance);
}

// ---- Rounds.

void DevelopmentRun::openRounds() {
    for (const auto& entry : task().progress.context.guidance)
        exchanges.emplace_back(std::vector<DevelopmentMessage>{DevelopmentMessage("user", entry)});
    workCycle = TessalDevelopmentWorkCycle(effortBudget.maximumToolRounds);
    toolImagePreparation = std::make_unique<TessalDevelopmentToolImagePreparation>();
    verification = TessalDevelopmentVerificationState::opening(task());
    currentRequestText = trimmedGoal;

    emit(status(TessalDevelopmentRunText::workingIn(workspace->rootURL().filename().string(), selectedModel.name,
                                                    TessalDevelopmentRunText::effortName(toRaw(resolvedEffort))),
                TessalDevelopmentRunText::roundAllowance(effortBudget.maximumToolRounds)));
}

DevelopmentResult DevelopmentRun::runRounds() {
    for (;;) {
        if (!workCycle.canStartRound()) return pauseEnd(DevelopmentPause{});
        if (auto pause = beginRound()) return pauseEnd(*pause);
        DevelopmentStep reply = infer();
        if (acceptReply(reply)) {
            dispatchBatch();
            assert(holdsOneToolMessagePerCall(roundMessages, batchCalls));
            if (auto pause = endRound()) return pauseEnd(*pause);
        } else if (auto finished = finishReply(reply.message)) {
            return std::move(*finished);
        }
    }
}

std::optional<DevelopmentPause> DevelopmentRun::beginRound() {
    task::checkCancellation();
    checkQuit();
    progressVersionAtRoundStart = runControl.progressVersion;

    if (workCycle.needsContinuation()) {
        if (!workCycle.continueIfProgress(runControl.progressVersion))
            return DevelopmentPause{TessalDevelopmentRunText::pausedWithoutCycleProgress(), std::nullopt};
        saveProgress();
        // The new cycle starts from a short record of the old one.
        exchanges = compacted(exchanges);
        emit(status(TessalDevelopmentRunText::continuingWork(), TessalDevelopmentRunText::continuingWorkDetail()));
        task::checkCancellation();
        workCycleContinued = true;
    }

    workCycle.startRound();

    std::vector<TessalSteeringMessage> drained = drainSteering(false);
    task::checkCancellation();
    if (!drained.empty()) {
        exchanges.push_back(DevelopmentAgent::steeringExchange(drained));
        appliedSteering.insert(appliedSteering.end(), drained.begin(), drained.end());
    }

    requestMessages = checkpointBase();
    if (workCycleContinued) requestMessages.emplace_back("system", std::string(kWorkCycleNote));
    if (runControl.roundsWithoutProgress > 0)
        requestMessages.emplace_back("system", TessalDevelopmentRecoveryGuidance::stagnation(runControl.repeatedTools));
    if (auto note = gitContext.guidance()) requestMessages.emplace_back("system", *note);
    if (verification.verificationReminderPending)
        requestMessages.emplace_back("system", std::string(kVerificationNote));

    compactedMessages = TessalDevelopmentExchangeCompactor::messages(requestMessages, exchanges, false, messageBudget);

    applySteering();

    emit(status(parameters.mode == DevelopmentMode::plan ? TessalDevelopmentRunText::consideringNextPlanningStep()
                                                         : TessalDevelopmentRunText::consideringNextStep(),
                TessalDevelopmentRunText::stepOf(workCycle.roundsInCycle, effortBudget.maximumToolRounds)));
    return std::nullopt;
}

void DevelopmentRun::applySteering() {
    if (appliedSteering.empty()) return;
    for (const auto& message : appliedSteering) {
        task::checkCancellation();
        task().recordGuidance(message.content);
        saveProgress();
        runControl.appliedGuidance();
        if (parameters.onSteeringApplied) parameters.onSteeringApplied(message);
        task::checkCancellation();
        emit(status(TessalDevelopmentRunText::applyingUpdate(), message.content));
    }
    currentRequestText = appliedSteering.back().content;
    appliedSteering.clear();
}

// ---- Replies and recovery.

void DevelopmentRun::checkQuit() const {
    if (parameters.quit.stop_requested()) throw CancellationError();
}

DevelopmentStep DevelopmentRun::attempt() {
    checkQuit();
    TessalDevelopmentInferenceRequest request(
        selectedModel.name, compactedMessages,
        TessalDevelopmentInferenceConfiguration(resolvedEffort, parameters.mode, toolCatalogue));
    return TessalDevelopmentInference::step(*client, request);
}

DevelopmentStep DevelopmentRun::infer() {
    inferenceRecoveries = 0;
    for (;;) {
        Recovery recovery;
        try {
            DevelopmentStep reply = attempt();
            task::checkCancellation();
            if (isUsable(reply.message)) {
                task::checkCancellation();
                return reply;
            }
            recovery.note = kEmptyReplyRecoveryNote;
        } catch (const DevelopmentAgentError& error) {
            if (error.kind() != DevelopmentAgentError::Kind::contextBudget) throw;
            recovery.contextBudget = true;
        } catch (const TessalDevelopmentReplyFailure& failure) {
            recovery.carriedError = std::make_exception_ptr(failure.originalError());
            recovery.summary = failure.diagnostic().summary();
            recovery.note = kEmptyReplyRecoveryNote;
        } catch (const ModelProviderError& error) {
            if (error.kind() != ModelProviderError::Kind::outputLimitReached) throw;
            recovery.carriedError = std::current_exception();
            recovery.summary = "reason=max_output_tokens";
            recovery.note = kOutputLimitRecoveryNote;
        }
        recover(recovery);
    }
}

void DevelopmentRun::recover(const Recovery& recovery) {
    task::checkCancellation();
    if (recovery.summary) {
        emit(status(TessalDevelopmentRunText::consideringNextStep(),
                    TessalDevelopmentRunText::inferenceRecovery(inferenceRecoveries, kMaximumInferenceRecoveries,
                                                                *recovery.summary)));
    }
    task::checkCancellation();
    if (inferenceRecoveries >= kMaximumInferenceRecoveries) {
        if (recovery.carriedError) std::rethrow_exception(recovery.carriedError);
        if (recovery.contextBudget) throw DevelopmentAgentError::contextBudget();
        throw DevelopmentAgentError::invalidTool(
            "The model returned no answer or native tool call after bounded recovery.");
    }
    // Both cuts stay for the rest of the run.
    exchanges = compacted(exchanges);
    if (inferenceRecoveries == 1) std::erase_if(exchanges, hasUserMessage);

    std::vector<DevelopmentMessage> messages = requestMessages;
    if (recovery.note) messages.emplace_back("system", std::string(*recovery.note));
    compactedMessages = TessalDevelopmentExchangeCompactor::messages(messages, exchanges, true, messageBudget);
    ++inferenceRecoveries;
}

bool DevelopmentRun::acceptReply(const DevelopmentStep& reply) {
    const DevelopmentMessage& message = reply.message;
    const std::size_t callCount = message.toolCalls ? message.toolCalls->size() : 0;
    if (callCount > kMaximumToolCalls) throw DevelopmentAgentError::invalidTool("Use at most four tools per round.");
    if (!TessalDevelopmentTaskText::isBlank(message.content)) {
        task().updateSummary(message.content);
        saveProgress();
    }
    if (callCount == 0) return false;

    if (!message.content.empty()) {
        emit(DevelopmentEvent(DevelopmentEvent::Kind::assistant, message.content, std::nullopt, std::nullopt,
                              std::nullopt, message.content));
    }
    beginBatch(message);
    return true;
}

void DevelopmentRun::beginBatch(const DevelopmentMessage& reply) {
    batchCalls = reply.toolCalls.value_or(std::vector<DevelopmentToolCall>{});
    batchFacts = DevelopmentBatchFacts::of(batchCalls);
    roundMessages = {reply};
    answerMessages.clear();
    imageObservations.clear();
    pendingSteering.clear();
    userContextMessages.clear();
    for (const auto& exchange : exchanges) {
        for (const auto& transcriptMessage : exchange.messages) {
            if (transcriptMessage.role == "user" && !transcriptMessage.imageObservation)
                userContextMessages.push_back(transcriptMessage);
        }
    }
}

// ---- Shared helpers.

void DevelopmentRun::emit(DevelopmentEvent event) const {
    if (parameters.onEvent) parameters.onEvent(event);
}

std::vector<DevelopmentMessage> DevelopmentRun::checkpointBase() const {
    return runProgress->baseMessages(baseMessages);
}

std::vector<TessalSteeringMessage> DevelopmentRun::drainSteering(bool finishingIfEmpty) {
    if (!parameters.steeringInbox) return {};
    return parameters.steeringInbox->drain(finishingIfEmpty);
}

void DevelopmentRun::closeSteering() {
    if (parameters.steeringInbox) parameters.steeringInbox->close();
}

void DevelopmentRun::adoptWorkspace(std::shared_ptr<DevelopmentWorkspace> replacement) {
    workspace = replacement;
    agent.adoptWorkspace(std::move(replacement));
}

}  // namespace tessal
