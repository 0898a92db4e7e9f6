// The run's `run_command` calls: the guards before a command (the build and test
// budget, the user's earlier decline, Git inspection outside a repository, an outside
// action already attempted in this task), the user's review, the last look for new
// guidance, the sandboxed run with its streamed output, and what its result records
// and answers.

#include <exception>
#include <string_view>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentApproval.h"
#include "TessalCore/Agent/DevelopmentCommandText.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolAnswering.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Interaction/TessalProjectApprovalMode.h"
#include "TessalCore/TaskState/TessalDevelopmentRunLimits.h"
#include "TessalCore/TaskState/TessalDevelopmentSimulatorDiagnostic.h"

namespace tessal {
namespace {

constexpr auto kReplyBytes = static_cast<std::int64_t>(TessalDevelopmentRunLimits::toolOutputBytes);

std::string reply(bool ok, std::string_view output) { return DevelopmentToolReply::toolResponse(ok, output, kReplyBytes); }

DevelopmentToolAnswering answeringOf(DevelopmentRun& run) {
    return DevelopmentToolAnswering{*run.runProgress, run.runControl, run.roundMessages, run.parameters.onEvent};
}

}  // namespace

void DevelopmentRun::runCommandCall(const DevelopmentToolCall& call, const std::string& command, double timeout) {
    auto answering = answeringOf(*this);
    const bool check = DevelopmentAgent::isVerificationCommand(command);
    if (check && verification.verificationAttempts >= TessalDevelopmentVerificationState::maximumVerificationAttempts) {
        answering.complete(call, reply(false, DevelopmentCommandText::budgetExhaustedOutput),
                           std::string(DevelopmentCommandText::budgetExhaustedFailure));
        return;
    }
    CommandStart start{call, command, timeout, check, DevelopmentWorkspace::approvalRequirement(command),
                       DevelopmentToolCall("run_command", {{"command", DevelopmentJSONValue(command)}})};
    // The identity of an outside action and the key of a decline: the command text alone.
    const auto key = TessalDevelopmentRunControl::callKey(start.action);
    if (declinedCommandKeys.contains(key)) {
        answering.complete(call, reply(false, DevelopmentCommandText::alreadyDeclinedOutput),
                           std::string(DevelopmentCommandText::declinedFailure));
        return;
    }
    if (DevelopmentWorkspace::isGitInspectionCommand(command)) {
        if (auto skip = gitContext.skipReason(command)) {
            answering.complete(call, reply(false, *skip));
            return;
        }
    }
    if (!check && start.requirement) {
        if (auto earlier = runProgress->previousIntegration(start.action)) {
            answering.complete(call, reply(earlier->succeeded(), DevelopmentCommandText::previouslyAttempted(*earlier)));
            return;
        }
    }
    start.approved = commandApprovalMode == TessalProjectApprovalMode::fullAccess;
    if (auto reason = commandReviewReason(commandApprovalMode, start.requirement)) {
        emit(DevelopmentCommandText::reviewEvent(command, *reason));
        CommandApproval approval(command, *reason, TessalDevelopmentApprovalAction::command,
                                 start.requirement ? TessalCommandReviewSource::classification
                                                   : TessalCommandReviewSource::approvalSetting);
        bool allowed = false;
        try {
            allowed = DevelopmentApproval::approve(approval, parameters.approveCommand);
        } catch (...) {
            answering.fail(call, std::current_exception());
            return;
        }
        if (!allowed) {
            declinedCommandKeys.insert(key);
            answering.complete(call, reply(false, DevelopmentCommandText::declinedOutput),
                               std::string(DevelopmentCommandText::declinedFailure));
            return;
        }
        start.approved = true;
    }
    startCommand(start);
}

void DevelopmentRun::startCommand(const CommandStart& start) {
    auto answering = answeringOf(*this);
    task::checkCancellation();
    auto drained = drainSteering(false);
    task::checkCancellation();
    if (!drained.empty()) {
        answering.complete(start.call, DevelopmentToolReply::skippedToolMessage(start.call, kReplyBytes).content,
                           std::string(DevelopmentCommandText::supersededFailure));
        pendingSteering.insert(pendingSteering.end(), drained.begin(), drained.end());
        return;
    }
    if (start.check) {
        verification.beginCheck();
    } else if (start.requirement) {
        // A command the runner would refuse before starting must leave no "started"
        // record: that record would answer every later try as already attempted.
        try {
            workspace->preflightCommand(start.command, start.timeout, start.approved);
        } catch (...) {
            answering.fail(start.call, std::current_exception());
            return;
        }
        runProgress->recordIntegrationStart(start.action);
    }
    emit(DevelopmentCommandText::startedEvent(start.call.name(), start.command));
    CommandResult result;
    try {
        result = workspace->runCommand(
            start.command, start.timeout, start.approved,
            [onEvent = parameters.onEvent, tool = start.call.name(), command = start.command](std::string_view chunk) {
                if (onEvent) onEvent(DevelopmentToolReply::commandOutputEvent(tool, command, std::string(chunk)));
            });
    } catch (...) {
        answering.fail(start.call, std::current_exception());
        return;
    }
    finishCommand(start, result);
}

void DevelopmentRun::finishCommand(const CommandStart& start, const CommandResult& result) {
    auto answering = answeringOf(*this);
    commands.push_back(result);
    if (gitContext.observe(result)) {
        if (auto guidance = gitContext.guidance()) {
            runControl.recordProgress();
            task().recordDecision(*guidance);
        }
    }
    try {
        if (start.check) {
            runProgress->recordCheck(result);
            if (verification.recordCheck(result.succeeded())) runControl.recordProgress();
        } else {
            if (start.requirement) {
                runProgress->recordIntegration(
                    start.action, DevelopmentExternalResult(DevelopmentCommandText::outcomeSummary(result), !result.succeeded()));
            }
            task().recordDecision(DevelopmentCommandText::decision(result));
            saveProgress();
        }
    } catch (...) {
        // Only a checkpoint failure (or a cancellation meanwhile) comes here; it ends the run.
        answering.fail(start.call, std::current_exception());
        return;
    }
    const auto failure = DevelopmentCommandText::failureText(result);
    emit(DevelopmentCommandText::finishedEvent(start.call.name(), start.command, result));
    auto body = DevelopmentCommandText::replyBody(result);
    if (auto guidance = gitContext.guidance(); guidance && DevelopmentWorkspace::isGitInspectionCommand(start.command)) {
        body += "\n\n" + *guidance;
    }
    body = TessalDevelopmentSimulatorDiagnostic::contextualOutput(body, result);
    answering.complete(start.call, reply(result.succeeded(), body), failure);
}

}  // namespace tessal
