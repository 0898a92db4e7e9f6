#pragma once

// What a `run_command` call says to the model and the user: the fixed replies of a
// command answered without running, the texts made from a command's result, and the
// events around a command.

#include <optional>
#include <string>
#include <string_view>

#include "Development/Commands/CommandResult.h"
#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskProgress.h"

namespace tessal::DevelopmentCommandText {

inline constexpr std::string_view budgetExhaustedOutput =
    "The three-attempt build/test budget is exhausted. Report the actual checks and remaining failure.";
inline constexpr std::string_view budgetExhaustedFailure = "The three-attempt build/test budget is exhausted.";
inline constexpr std::string_view alreadyDeclinedOutput =
    "This command was already declined during this task. It was not requested or run again.";
inline constexpr std::string_view declinedOutput =
    "The user declined this command. Do not bypass the decision with another launcher or wrapper.";
inline constexpr std::string_view declinedFailure = "You declined this command. No command was run.";
inline constexpr std::string_view supersededFailure = "Superseded by your update before the command started.";

// "Previously attempted command (<status>); it was not run again. <summary>"
std::string previouslyAttempted(const TessalDevelopmentIntegrationProgress& record);

// From a command's result. Numbers in decimal, "true"/"false" in lower case; the exit
// code is the recorded one even after a time-out.
// "Exit <code>; timed out: <flag>. " and the output's last 800 bytes.
std::string outcomeSummary(const CommandResult& result);
// "Command <command> exited <code>; timed out: <flag>."
std::string decision(const CommandResult& result);
// "Command timed out" or "Command exited <code>".
std::string finishedMessage(const CommandResult& result);
// None on success; "The command timed out." or "The command exited with status <code>.".
std::optional<std::string> failureText(const CommandResult& result);
// "Command: …\nExit code: …\nTimed out: …\n" followed by the whole output.
std::string replyBody(const CommandResult& result);

// Events of one command, `tool` being the call's name (its output events are the
// tool replies' `commandOutputEvent`).
DevelopmentEvent reviewEvent(const std::string& command, const std::string& reason);
DevelopmentEvent startedEvent(const std::string& tool, const std::string& command);
DevelopmentEvent finishedEvent(const std::string& tool, const std::string& command, const CommandResult& result);

}  // namespace tessal::DevelopmentCommandText
