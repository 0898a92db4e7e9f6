/*
 * Pairs a resource key with an English fallback for each text and turns the pair into a string on
 * request. Public functions hand their message to one of two private helpers: text for fixed
 * sentences, format for those with placeholders. Both ask the current shared resources at the time
 * of the call, and nothing is cached here. Placeholders are filled by position, so the argument
 * order in a function must match the order in its message. A table at the end of the messages
 * repeats them for callers that need the whole set.
 */
#include "TessalLocalization/TessalDevelopmentRunText.h"

#include <vector>

#include "TessalLocalization/TessalSharedResources.h"

namespace tessal::TessalDevelopmentRunText {

namespace {

// Takes folder, model and effort in that order: "app", "m1" and "deep" give "Working in app with
// m1 · deep" from the fallback.
constexpr TessalMessage workingInMessage{"developmentRunWorkingIn", "Working in %@ with %@ · %@"};
// Only the number of rounds is an argument. The 3 is fixed wording, so it does not follow a change
// of the attempt limit elsewhere.
constexpr TessalMessage roundAllowanceMessage{
    "developmentRunRoundAllowance", "Up to %d tool rounds per work cycle; up to 3 build or test attempts per stage."};
constexpr TessalMessage consideringNextStepMessage{"developmentRunConsideringNextStep", "Considering the next step"};
constexpr TessalMessage consideringNextPlanningStepMessage{"developmentRunConsideringNextPlanningStep",
                                                           "Considering the next planning step"};
// The current step comes first and the total second: 2 and 12 give "Step 2 of 12".
constexpr TessalMessage stepOfMessage{"developmentRunStepOf", "Step %d of %d"};
constexpr TessalMessage continuingWorkMessage{"developmentRunContinuingWork", "Continuing unfinished work"};
// Goes with the shorter continuingWorkMessage as its longer explanation; the two have separate
// keys and are fetched separately.
constexpr TessalMessage continuingWorkDetailMessage{
    "developmentRunContinuingWorkDetail",
    "Progress saved. Continuing the same task with its existing permissions and check allowance."};
constexpr TessalMessage applyingUpdateMessage{"developmentRunApplyingUpdate", "Applying your update"};
// Two whole numbers come first, then a text: 1, 3 and "retrying" give "Inference recovery 1 of 3:
// retrying".
constexpr TessalMessage inferenceRecoveryMessage{"developmentRunInferenceRecovery", "Inference recovery %d of %d: %@"};
constexpr TessalMessage reconsideringMessage{"developmentRunReconsidering", "Reconsidering the remaining work"};
constexpr TessalMessage reconsideringDetailMessage{
    "developmentRunReconsideringDetail",
    "The last actions made no new progress. Trying a different approach within the same task."};

// English names the effort by its stored value, as the run has always written it; the other
// languages give it their own word.
constexpr TessalMessage effortAutomaticMessage{"developmentRunEffortAutomatic", "auto"};
constexpr TessalMessage effortQuickMessage{"developmentRunEffortQuick", "quick"};
constexpr TessalMessage effortBalancedMessage{"developmentRunEffortBalanced", "balanced"};
constexpr TessalMessage effortDeepMessage{"developmentRunEffortDeep", "deep"};
// Key and stored value differ here: the key says ExtraHigh, while the stored value and the
// fallback are "xhigh".
constexpr TessalMessage effortExtraHighMessage{"developmentRunEffortExtraHigh", "xhigh"};
constexpr TessalMessage effortMaximumMessage{"developmentRunEffortMaximum", "max"};
constexpr TessalMessage effortUltraMessage{"developmentRunEffortUltra", "ultra"};

constexpr TessalMessage listingFilesMessage{"developmentRunListingFiles", "Listing project files"};
// The placeholder receives the path exactly as the caller passes it; nothing here shortens or
// quotes it.
constexpr TessalMessage readingMessage{"developmentRunReading", "Reading %@"};
constexpr TessalMessage searchingMessage{"developmentRunSearching", "Searching the project"};
constexpr TessalMessage writingMessage{"developmentRunWriting", "Writing %@"};
constexpr TessalMessage editingMessage{"developmentRunEditing", "Editing %@"};
// Work under way and work done have separate messages, so that each can be translated as a whole
// instead of being put together from parts.
constexpr TessalMessage changedMessage{"developmentRunChanged", "Changed %@"};
constexpr TessalMessage editedMessage{"developmentRunEdited", "Edited %@"};
constexpr TessalMessage preparingCommandMessage{"developmentRunPreparingCommand", "Preparing a local command"};
constexpr TessalMessage runningCommandMessage{"developmentRunRunningCommand", "Running a local command"};
// The status is shown whatever it is, so 0 reads "Command exited 0"; the sentence itself does not
// say whether the command succeeded.
constexpr TessalMessage commandExitedMessage{"developmentRunCommandExited", "Command exited %d"};
// Carries no status, unlike verificationTimedOutMessage, which shows one.
constexpr TessalMessage commandTimedOutMessage{"developmentRunCommandTimedOut", "Command timed out"};
constexpr TessalMessage applyingFileOperationMessage{"developmentRunApplyingFileOperation", "Applying file operation"};
constexpr TessalMessage fileOperationCompletedMessage{"developmentRunFileOperationCompleted",
                                                      "File operation completed"};
constexpr TessalMessage toolCouldNotCompleteMessage{"developmentRunToolCouldNotComplete", "Tool could not complete"};
// The tool name opens the sentence, so it is shown with the capitals the caller gives it.
constexpr TessalMessage toolFinishedMessage{"developmentRunToolFinished", "%@ finished"};
constexpr TessalMessage usingMessage{"developmentRunUsing", "Using %@"};

// Speaks of a single work cycle without progress; the next message speaks of repeated actions
// after a recovery.
constexpr TessalMessage pausedWithoutCycleProgressMessage{
    "developmentRunPausedWithoutCycleProgress",
    "Work paused because the last work cycle made no new progress. Completed actions are saved."};
constexpr TessalMessage pausedWithoutProgressMessage{
    "developmentRunPausedWithoutProgress",
    "Work paused because repeated actions made no new progress after recovery. Completed actions are saved."};
constexpr TessalMessage pausedWithUnfinishedPlanMessage{
    "developmentRunPausedWithUnfinishedPlan",
    "Work paused with unfinished plan stages after recovery. Completed actions are saved."};
constexpr TessalMessage pausedAtSafetyLimitMessage{
    "developmentRunPausedAtSafetyLimit",
    "Work paused at the overall task safety limit. Completed actions and remaining work are saved."};
// Fits a run that was checked and then edited again. changesNotVerifiedMessage, in contrast,
// claims no successful check at all.
constexpr TessalMessage changesUnverifiedMessage{
    "developmentRunChangesUnverified",
    "The changes are ready for review. Changes made after the latest check remain unverified."};
constexpr TessalMessage sourceVerificationUnfinishedMessage{
    "developmentRunSourceVerificationUnfinished",
    "Source verification remains unfinished. Completed edits are saved for continuation."};
// States that the task is unfinished, whereas changesNeedReviewMessage reports an unsuccessful
// check and asks for a review.
constexpr TessalMessage latestCheckFailedMessage{
    "developmentRunLatestCheckFailed", "The latest requested check did not pass. The task remains unfinished."};
constexpr TessalMessage changesNeedReviewMessage{
    "developmentRunChangesNeedReview",
    "The changes need review. The latest build or test did not finish successfully."};
constexpr TessalMessage changesNotVerifiedMessage{
    "developmentRunChangesNotVerified",
    "The changes are ready for review. A successful build or test has not been verified."};
constexpr TessalMessage taskFinishedMessage{"developmentRunTaskFinished", "Task finished."};
// The backquotes are part of the sentence and set off the command, so callers pass the command
// without them.
constexpr TessalMessage verificationFailedMessage{"developmentRunVerificationFailed",
                                                  "Verification: latest `%@` failed (exit %d)."};
// Must keep the same placeholders in the same order as verificationFailedMessage, because one
// argument list serves both.
constexpr TessalMessage verificationTimedOutMessage{"developmentRunVerificationTimedOut",
                                                    "Verification: latest `%@` timed out (exit %d)."};

// Kept by hand in declaration order. A message declared above but left out here still works for
// its own function, but is absent from allMessages.
constexpr TessalMessage messages[] = {
    workingInMessage,
    roundAllowanceMessage,
    consideringNextStepMessage,
    consideringNextPlanningStepMessage,
    stepOfMessage,
    continuingWorkMessage,
    continuingWorkDetailMessage,
    applyingUpdateMessage,
    inferenceRecoveryMessage,
    reconsideringMessage,
    reconsideringDetailMessage,
    effortAutomaticMessage,
    effortQuickMessage,
    effortBalancedMessage,
    effortDeepMessage,
    effortExtraHighMessage,
    effortMaximumMessage,
    effortUltraMessage,
    listingFilesMessage,
    readingMessage,
    searchingMessage,
    writingMessage,
    editingMessage,
    changedMessage,
    editedMessage,
    preparingCommandMessage,
    runningCommandMessage,
    commandExitedMessage,
    commandTimedOutMessage,
    applyingFileOperationMessage,
    fileOperationCompletedMessage,
    toolCouldNotCompleteMessage,
    toolFinishedMessage,
    usingMessage,
    pausedWithoutCycleProgressMessage,
    pausedWithoutProgressMessage,
    pausedWithUnfinishedPlanMessage,
    pausedAtSafetyLimitMessage,
    changesUnverifiedMessage,
    sourceVerificationUnfinishedMessage,
    latestCheckFailedMessage,
    changesNeedReviewMessage,
    changesNotVerifiedMessage,
    taskFinishedMessage,
    verificationFailedMessage,
    verificationTimedOutMessage,
};

// For messages without placeholders. No arguments are passed on, so a message that gains a
// placeholder has to move to format.
std::string text(const TessalMessage& message) {
    return TessalSharedResources::current().string(message.key, message.fallback);
}

// The number and types of the arguments must suit the message; the compiler checks neither against
// the placeholders.
std::string format(const TessalMessage& message, const std::vector<TessalFormatArgument>& arguments) {
    return TessalSharedResources::current().format(message.key, message.fallback, arguments);
}

}  // namespace

// The effort is inserted as given and is not translated here; a caller that wants the localized
// name passes the result of effortName.
std::string workingIn(std::string_view folder, std::string_view model, std::string_view effort) {
    return format(workingInMessage, {folder, model, effort});
}
std::string roundAllowance(long long rounds) { return format(roundAllowanceMessage, {rounds}); }
std::string consideringNextStep() { return text(consideringNextStepMessage); }
std::string consideringNextPlanningStep() { return text(consideringNextPlanningStepMessage); }
std::string stepOf(long long step, long long rounds) { return format(stepOfMessage, {step, rounds}); }
std::string continuingWork() { return text(continuingWorkMessage); }
std::string continuingWorkDetail() { return text(continuingWorkDetailMessage); }
std::string applyingUpdate() { return text(applyingUpdateMessage); }
// The counts travel as integers for the "%d" placeholders and the summary as text for "%@".
std::string inferenceRecovery(long long recovery, long long most, std::string_view summary) {
    return format(inferenceRecoveryMessage, {recovery, most, summary});
}
std::string reconsidering() { return text(reconsideringMessage); }
std::string reconsideringDetail() { return text(reconsideringDetailMessage); }

std::string effortName(std::string_view raw) {
    // Pairs stored values with messages. The pointers stay valid because the messages are
    // constants with static storage.
    static constexpr std::pair<std::string_view, const TessalMessage*> names[] = {
        {"auto", &effortAutomaticMessage}, {"quick", &effortQuickMessage},     {"balanced", &effortBalancedMessage},
        {"deep", &effortDeepMessage},      {"xhigh", &effortExtraHighMessage}, {"max", &effortMaximumMessage},
        {"ultra", &effortUltraMessage}};
    // The comparison is exact: "deep" finds its message, while "Deep" matches nothing and comes
    // back as it is.
    for (const auto& [value, message] : names)
        if (value == raw) return text(*message);
    // An unknown value is shown raw rather than refused, so an effort missing from the list still
    // has a readable name.
    return std::string(raw);
}

std::string listingFiles() { return text(listingFilesMessage); }
// With the fallback, "src/a.cpp" gives "Reading src/a.cpp".
std::string reading(std::string_view path) { return format(readingMessage, {path}); }
std::string searching() { return text(searchingMessage); }
std::string writing(std::string_view path) { return format(writingMessage, {path}); }
std::string editing(std::string_view path) { return format(editingMessage, {path}); }
std::string changed(std::string_view path) { return format(changedMessage, {path}); }
std::string edited(std::string_view path) { return format(editedMessage, {path}); }
std::string preparingCommand() { return text(preparingCommandMessage); }
std::string runningCommand() { return text(runningCommandMessage); }
std::string commandExited(long long status) { return format(commandExitedMessage, {status}); }
std::string commandTimedOut() { return text(commandTimedOutMessage); }
std::string applyingFileOperation() { return text(applyingFileOperationMessage); }
std::string fileOperationCompleted() { return text(fileOperationCompletedMessage); }
std::string toolCouldNotComplete() { return text(toolCouldNotCompleteMessage); }
std::string toolFinished(std::string_view tool) { return format(toolFinishedMessage, {tool}); }
// "using" is a keyword in C++, so the function cannot share the bare name of its message.
std::string usingTool(std::string_view description) { return format(usingMessage, {description}); }

// The fixed replies from here on take no arguments; deciding which one applies is left to the
// caller.
std::string pausedWithoutCycleProgress() { return text(pausedWithoutCycleProgressMessage); }
std::string pausedWithoutProgress() { return text(pausedWithoutProgressMessage); }
std::string pausedWithUnfinishedPlan() { return text(pausedWithUnfinishedPlanMessage); }
std::string pausedAtSafetyLimit() { return text(pausedAtSafetyLimitMessage); }
std::string changesUnverified() { return text(changesUnverifiedMessage); }
std::string sourceVerificationUnfinished() { return text(sourceVerificationUnfinishedMessage); }
std::string latestCheckFailed() { return text(latestCheckFailedMessage); }
std::string changesNeedReview() { return text(changesNeedReviewMessage); }
std::string changesNotVerified() { return text(changesNotVerifiedMessage); }
std::string taskFinished() { return text(taskFinishedMessage); }
// The flag only selects the sentence. The status is printed in both cases, so a caller must have a
// number to pass after a timeout too.
std::string verificationFailed(std::string_view command, bool timedOut, long long status) {
    return format(timedOut ? verificationTimedOutMessage : verificationFailedMessage, {command, status});
}

// The span refers to a static array, so it stays valid for the whole run of the program and the
// caller frees nothing.
std::span<const TessalMessage> allMessages() { return messages; }

}  // namespace tessal::TessalDevelopmentRunText
