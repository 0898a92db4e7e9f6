/*
 * Builds the wording for a command from its result or its earlier record, with no state of its
 * own. Texts for the model are fixed English, while event titles come from the localization
 * helpers. Short forms carry the exit code and time-out flag, and the full reply adds the uncut
 * output.
 */
#include "TessalCore/Agent/DevelopmentCommandText.h"

#include "ModelDomain/Basics/BoundedText.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"
#include "TessalLocalization/TessalProjectApprovalText.h"

namespace tessal::DevelopmentCommandText {
namespace {

// Spelled out because std::to_string would turn a bool into 1 or 0.
std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string previouslyAttempted(const TessalDevelopmentIntegrationProgress& record) {
    return "Previously attempted command (" + std::string(toRaw(record.status)) + "); it was not run again. " +
           record.summary;
}

// Keeps the end of the output, not its start. Exit code 2 without a time-out begins "Exit 2; timed
// out: false. ".
std::string outcomeSummary(const CommandResult& result) {
    return "Exit " + std::to_string(result.exitCode) + "; timed out: " + flag(result.timedOut) + ". " +
           boundedAgentSuffix(result.output, 800);
}

std::string decision(const CommandResult& result) {
    return "Command " + result.command + " exited " + std::to_string(result.exitCode) +
           "; timed out: " + flag(result.timedOut) + ".";
}

std::string finishedMessage(const CommandResult& result) {
    // The time-out is tested first because such a result also carries an exit code, which would
    // otherwise hide the cause.
    if (result.timedOut) return TessalDevelopmentRunText::commandTimedOut();
    return TessalDevelopmentRunText::commandExited(result.exitCode);
}

std::optional<std::string> failureText(const CommandResult& result) {
    // Success is the only case that yields nothing, so callers can use the presence of a text as
    // the sign of failure.
    if (result.succeeded()) return std::nullopt;
    if (result.timedOut) return "The command timed out.";
    return "The command exited with status " + std::to_string(result.exitCode) + ".";
}

std::string replyBody(const CommandResult& result) {
    return "Command: " + result.command + "\nExit code: " + std::to_string(result.exitCode) +
           "\nTimed out: " + flag(result.timedOut) + "\n" + result.output;
}

// Leaves the tool empty, unlike the started and finished events, and carries the reason in the
// last argument, where finishedEvent puts the output.
DevelopmentEvent reviewEvent(const std::string& command, const std::string& reason) {
    return DevelopmentEvent(DevelopmentEvent::Kind::status, TessalProjectApprovalText::commandNeedsReview(),
                            std::nullopt, std::nullopt, command, reason);
}

DevelopmentEvent startedEvent(const std::string& tool, const std::string& command) {
    return DevelopmentEvent(DevelopmentEvent::Kind::commandStarted, TessalDevelopmentRunText::runningCommand(), tool,
                            std::nullopt, command);
}

DevelopmentEvent finishedEvent(const std::string& tool, const std::string& command, const CommandResult& result) {
    return DevelopmentEvent(DevelopmentEvent::Kind::commandFinished, finishedMessage(result), tool, std::nullopt,
                            command, result.output);
}

}  // namespace tessal::DevelopmentCommandText
