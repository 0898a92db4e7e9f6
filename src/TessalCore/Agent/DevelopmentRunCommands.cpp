// The run's `run_command` calls: the guards before a command (the build and test
// budget, the user's earlier decline, Git inspection outside a repository, an outside
// action already attempted in this task), the user's review, the last look for new
// guidance, the sandboxed run with its streamed output, and what its result records
// and answers. A step that throws goes to the dispatch's failure routine.

#include <string_view>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentApproval.h"
#include "TessalCore/Agent/DevelopmentCommandText.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Steering/TessalProjectApprovalMode.h"
#include "TessalCore/TaskState/TessalDevelopmentSimulatorDiagnostic.h"

namespace tessal {
namespace {

DevelopmentToolAnswer answer(bool ok, std::string_view output, std::optional<std::string_view> failure = std::nullopt) {
    return {DevelopmentToolReply::toolResponse(ok, output, kDevelopmentReplyBytes),
            failure ? std::optional<std::string>(*failure) : std::nullopt};
}

}  // namespace

DevelopmentToolAnswer DevelopmentRun::runCommand(const DevelopmentToolCall& call,
                                                 const DevelopmentInvocation::Command& invocation) {
    const std::string& command = invocation.command;
    const bool check = DevelopmentAgent::isVerificationCommand(command);
    if (check && verification.verificationAttempts >= TessalDevelopmentVerificationState::maximumVerificationAttempts) {
        return answer(false, DevelopmentCommandText::budgetExhaustedOutput,
                      DevelopmentCommandText::budgetExhaustedFailure);
    }
    CommandStart start{call,
                       command,
                       invocation.timeout,
                       check,
                       DevelopmentWorkspace::approvalRequirement(command),
                       DevelopmentToolCall("run_command", {{"command", DevelopmentJSONValue(command)}})};
    // The decline key and the outside action's identity: the command text alone.
    const auto key = TessalDevelopmentRunControl::callKey(start.action);
    if (declinedCommandKeys.contains(key)) {
        return answer(false, DevelopmentCommandText::alreadyDeclinedOutput, DevelopmentCommandText::declinedFailure);
    }
    if (DevelopmentWorkspace::isGitInspectionCommand(command)) {
        if (auto skip = gitContext.skipReason(command)) return answer(false, *skip);
    }
    if (!check && start.requirement) {
        if (auto earlier = runProgress->previousIntegration(start.action)) {
            return answer(earlier->succeeded(), DevelopmentCommandText::previouslyAttempted(*earlier));
        }
    }
    start.approved = commandApprovalMode == TessalProjectApprovalMode::fullAccess;
    if (auto reason = commandReviewReason(commandApprovalMode, start.requirement)) {
        emit(DevelopmentCommandText::reviewEvent(command, *reason));
        CommandApproval approval(
            command, *reason, TessalDevelopmentApprovalAction::command,
            start.requirement ? TessalCommandReviewSource::classification : TessalCommandReviewSource::approvalSetting);
        if (!DevelopmentApproval::approve(approval, parameters.approveCommand)) {
            declinedCommandKeys.insert(key);
            return answer(false, DevelopmentCommandText::declinedOutput, DevelopmentCommandText::declinedFailure);
        }
        start.approved = true;
    }
    return startCommand(start);
}

DevelopmentToolAnswer DevelopmentRun::startCommand(const CommandStart& start) {
    task::checkCancellation();
    auto drained = drainSteering(false);
    task::checkCancellation();
    if (!drained.empty()) {
        // The update becomes the round's steering; the command is left for the model to reconsider.
        pendingSteering.insert(pendingSteering.end(), drained.begin(), drained.end());
        return {DevelopmentToolReply::skippedToolMessage(start.call, kDevelopmentReplyBytes).content,
                std::string(DevelopmentCommandText::supersededFailure)};
    }
    if (start.check) {
        verification.beginCheck();
    } else if (start.requirement) {
        // A command the runner would refuse before starting it must leave no "started"
        // record, which would answer every later try as already attempted.
        workspace->preflightCommand(start.command, start.timeout, start.approved);
        runProgress->recordIntegrationStart(start.action);
    }
    emit(DevelopmentCommandText::startedEvent(start.call.name(), start.command));
    auto result = workspace->runCommand(
        start.command, start.timeout, start.approved,
        [onEvent = parameters.onEvent, tool = start.call.name(), command = start.command](std::string_view chunk) {
            if (onEvent) onEvent(DevelopmentToolReply::commandOutputEvent(tool, command, std::string(chunk)));
        });
    return finishCommand(start, result);
}

DevelopmentToolAnswer DevelopmentRun::finishCommand(const CommandStart& start, const CommandResult& result) {
    commands.push_back(result);
    if (gitContext.observe(result)) {
        if (auto guidance = gitContext.guidance()) {
            runControl.recordProgress();
            task().recordDecision(*guidance);
        }
    }
    // Each of these saves; a failure is a checkpoint failure, which ends the run unanswered.
    if (start.check) {
        runProgress->recordCheck(result);
        if (verification.recordCheck(result.succeeded())) runControl.recordProgress();
    } else {
        if (start.requirement) {
            runProgress->recordIntegration(
                start.action,
                DevelopmentExternalResult(DevelopmentCommandText::outcomeSummary(result), !result.succeeded()));
        }
        task().recordDecision(DevelopmentCommandText::decision(result));
        saveProgress();
    }
    auto failure = DevelopmentCommandText::failureText(result);
    emit(DevelopmentCommandText::finishedEvent(start.call.name(), start.command, result));
    auto body = DevelopmentCommandText::replyBody(result);
    if (auto guidance = gitContext.guidance();
        guidance && DevelopmentWorkspace::isGitInspectionCommand(start.command)) {
        body += "\n\n" + *guidance;
    }
    body = TessalDevelopmentSimulatorDiagnostic::contextualOutput(body, result);
    return {DevelopmentToolReply::toolResponse(result.succeeded(), body, kDevelopmentReplyBytes), std::move(failure)};
}

}  // namespace tessal
