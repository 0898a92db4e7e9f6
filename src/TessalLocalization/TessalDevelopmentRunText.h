#pragma once

#include <span>
#include <string>
#include <string_view>

#include "TessalLocalization/TessalMessage.h"

// Texts a development run shows the user: the lines of its timeline and the reply of a
// paused or unverified run, each made in the saved language of the moment. The notes and
// tool replies the run writes for the model are never taken from here.
namespace tessal::TessalDevelopmentRunText {

// Opening and rounds.
std::string workingIn(std::string_view folder, std::string_view model, std::string_view effort);
std::string roundAllowance(long long rounds);
std::string consideringNextStep();
std::string consideringNextPlanningStep();
std::string stepOf(long long step, long long rounds);
std::string continuingWork();
std::string continuingWorkDetail();
std::string applyingUpdate();
std::string inferenceRecovery(long long recovery, long long most, std::string_view summary);
std::string reconsidering();
std::string reconsideringDetail();

// The effort's name, as the effort picker names it; `raw` is its stored value ("deep").
std::string effortName(std::string_view raw);

// Tools and commands.
std::string listingFiles();
std::string reading(std::string_view path);
std::string searching();
std::string writing(std::string_view path);
std::string editing(std::string_view path);
std::string changed(std::string_view path);
std::string edited(std::string_view path);
std::string preparingCommand();
std::string runningCommand();
std::string commandExited(long long status);
std::string commandTimedOut();
std::string applyingFileOperation();
std::string fileOperationCompleted();
std::string toolCouldNotComplete();
std::string toolFinished(std::string_view tool);
// A connected tool at work, by its description.
std::string usingTool(std::string_view description);

// A paused or unverified run's reply.
std::string pausedWithoutCycleProgress();
std::string pausedWithoutProgress();
std::string pausedWithUnfinishedPlan();
std::string pausedAtSafetyLimit();
std::string changesUnverified();
std::string sourceVerificationUnfinished();
std::string latestCheckFailed();
std::string changesNeedReview();
std::string changesNotVerified();
std::string taskFinished();
// "Verification: latest `make test` failed (exit 2)."; `timedOut`: "… timed out (exit 124)."
std::string verificationFailed(std::string_view command, bool timedOut, long long status);

// Every message of this table, in declaration order.
std::span<const TessalMessage> allMessages();

}  // namespace tessal::TessalDevelopmentRunText
