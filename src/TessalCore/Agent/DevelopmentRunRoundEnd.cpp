/*
 * Closes a round by storing its messages as an exchange, followed by image observations, the
 * user's answers and steering, and then decides from the count of rounds without progress whether
 * the run goes on. A first or second such round leaves a reminder in the task, and a third ends in
 * a pause. The pause builds its summary request from the same exchanges, so whatever endRound
 * appended is part of it. A failed summary still gives a pause, but cancellation and checkpoint
 * failures leave as exceptions.
 */
#include <exception>
#include <string_view>

#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/TaskState/TessalDevelopmentStagnationSummary.h"
#include "TessalCore/TaskState/TessalDevelopmentToolImageContext.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {
namespace {

// Rounds in a row without progress after which the run stops taking tool calls.
constexpr std::int64_t kStagnationPauseRounds = 3;

constexpr std::string_view kReconsiderDecision =
    "Repeated actions made no new progress. Reconsider the remaining plan instead of repeating them.";
constexpr std::string_view kSummaryUnavailable =
    "The final findings summary was unavailable. Tool execution stayed paused.";

}  // namespace

std::optional<DevelopmentPause> DevelopmentRun::endRound() {
    // A large round is stored compacted from the start, so that it does not push every
    // older round out of the later requests.
    const std::vector<DevelopmentMessage> base = checkpointBase();
    // The round is measured together with the base messages. A total exactly at the working limit
    // is still stored whole.
    std::vector<DevelopmentMessage> measured = base;
    measured.insert(measured.end(), roundMessages.begin(), roundMessages.end());
    DevelopmentExchange round(roundMessages);
    if (TessalDevelopmentImageContext::textMessageBytes(measured) <= messageBudget.workingBytes)
        exchanges.push_back(std::move(round));
    else
        exchanges.push_back(TessalDevelopmentExchangeCompactor::compact(round));

    // Runs after the round is stored, because it works on the list that already holds it. Answers
    // and steering follow, so they come after the tool replies they relate to.
    exchanges = TessalDevelopmentToolImageContext::appending(imageObservations, exchanges, base);
    if (!answerMessages.empty()) exchanges.emplace_back(answerMessages);
    if (!pendingSteering.empty()) {
        exchanges.push_back(DevelopmentAgent::steeringExchange(pendingSteering));
        appliedSteering.insert(appliedSteering.end(), pendingSteering.begin(), pendingSteering.end());
        runControl.appliedGuidance();
    }
    // Must come before checkStagnation, which reads the count of rounds without progress.
    runControl.finishRound();
    // If the version was 7 at the start of the round and is 8 now, the reminders start again from
    // zero; if it is still 7, they keep their count.
    if (runControl.progressVersion > progressVersionAtRoundStart) recoveryReminders = 0;
    return checkStagnation();
}

std::optional<DevelopmentPause> DevelopmentRun::checkStagnation() {
    const std::int64_t rounds = runControl.roundsWithoutProgress;
    // Tested first, since a count of 3 would also pass the weaker test below. A count of 0 passes
    // neither and the run simply continues.
    if (rounds >= kStagnationPauseRounds) return stagnationPause();
    if (rounds >= 1) {
        task().recordDecision(kReconsiderDecision);
        saveProgress();
        emit(DevelopmentEvent(DevelopmentEvent::Kind::status, TessalDevelopmentRunText::reconsidering(), std::nullopt,
                              std::nullopt, std::nullopt, TessalDevelopmentRunText::reconsideringDetail()));
    }
    return std::nullopt;
}

DevelopmentPause DevelopmentRun::stagnationPause() {
    DevelopmentPause pause{TessalDevelopmentRunText::pausedWithoutProgress(), std::nullopt};
    if (parameters.steeringInbox) {
        // Closed first, so a sender learns at once that later steering will not arrive.
        closeSteering();
        // Steering that arrived before the closing is still taken, so it reaches the summary
        // request and is acknowledged below.
        std::vector<TessalSteeringMessage> drained = drainSteering(false);
        if (!drained.empty()) {
            exchanges.push_back(DevelopmentAgent::steeringExchange(drained));
            appliedSteering.insert(appliedSteering.end(), drained.begin(), drained.end());
        }
    }
    try {
        std::vector<DevelopmentMessage> messages =
            TessalDevelopmentExchangeCompactor::messages(checkpointBase(), exchanges, false, messageBudget);
        TessalChatInferenceRequest request = TessalDevelopmentStagnationSummary::chatRequest(
            selectedModel.name, messages, resolvedEffort, messageBudget);
        // Acknowledged without events and without counting as progress: no round follows.
        for (const auto& message : appliedSteering) {
            task::checkCancellation();
            // Guidance is saved before the callback, so a message is reported as applied only once
            // the task holds it.
            task().recordGuidance(message.content);
            saveProgress();
            if (parameters.onSteeringApplied) parameters.onSteeringApplied(message);
        }
        appliedSteering.clear();
        task::checkCancellation();
        pause.findingsSummary = TessalDevelopmentStagnationSummary::summarize(*client, request);
        task::checkCancellation();
    } catch (const CancellationError&) {
        // Caught ahead of std::exception, so that a cancelled run ends instead of returning a
        // pause without a summary.
        throw CancellationError();
    } catch (const TessalDevelopmentCheckpointFailure&) {
        // When the run is also cancelled, the cancellation wins over the checkpoint failure.
        if (task::isCancelled()) throw CancellationError();
        throw;
    } catch (const std::exception&) {
        // An error that surfaces while the run is being cancelled must not be saved as an
        // unavailable summary.
        if (task::isCancelled()) throw CancellationError();
        pause.findingsSummary.reset();
        task().recordDecision(kSummaryUnavailable);
        saveProgress();
        // An exception thrown inside a handler is not caught by its sibling handlers, so a
        // cancellation here leaves the function.
        task::checkCancellation();
    }
    return pause;
}

}  // namespace tessal
