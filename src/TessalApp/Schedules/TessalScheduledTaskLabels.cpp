/*
 * Writes the sentences for the states, failures and endings of scheduled runs, looked up in the
 * interface language at each call. Error sentences are chosen by rethrowing the error and sorting
 * it by type. A table ties the application's own run endings to text keys and is read in both
 * directions: from a finished sentence to its key when a run is recorded, and from the key to a
 * sentence when the run is shown. Text that matches no entry passes through as stored.
 */
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"

#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalStatusText.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"
#include "TessalCore/Schedules/TessalScheduledTaskRuns.h"

namespace tessal {

std::string TessalScheduledExecutionError::message() const {
    switch (kind_) {
        case Kind::connectionMissing:
            return TessalAppText::string(
                "connectionMissing",
                "The saved model connection is no longer available. Edit this schedule to choose a connection.");
        case Kind::projectRequired:
            // The same key and wording as the editor's own project check, so both places say the
            // same.
            return TessalAppText::string("projectRequired", "Choose a project for Agent or Plan tasks.");
        case Kind::noAutomaticModel:
            return TessalAppText::string("noAutomaticModel", "No installed model is eligible for Auto.");
        case Kind::historyUnavailable:
            return TessalAppText::string("historyUnavailable",
                                         "Conversation history could not be saved. This task was not started.");
    }
    // Reached only by a value outside the enumeration; each named kind returns above.
    return {};
}

namespace TessalScheduledTaskErrorMessage {
namespace {

// A zone as stored, up to this many characters: the file may hold any text there.
constexpr std::size_t kShownZoneCharacters = 80;
// A key path of the file as shown, likewise: its keys are the file's.
constexpr std::size_t kShownPathCharacters = 120;

}  // namespace

// Rethrows the error to find its type. A null pointer throws nothing and falls through to
// errorSentence, as do error types without a branch of their own.
std::string message(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const TessalScheduledTaskError& failure) {
        switch (failure.kind()) {
            case TessalScheduledTaskError::Kind::invalidSchedule:
                // The pair holds the text the title is taken from and the zone as stored. This
                // sentence varies with the task and has no entry in kOutcomes, so outcomeKey finds
                // no key for it and a run would keep it as plain text.
                if (const auto& zone = failure.unknownZone())
                    return TessalAppText::bundle().format(
                        "unknownTimeZone",
                        "The task “%@” uses the time zone “%@”, which this computer does not know. Correct the zone "
                        "in scheduled-tasks.json or update the system’s time zone data, then open Tessal again.",
                        {TessalScheduledTaskDefinition::titleFrom(zone->first),
                         text::graphemePrefix(zone->second, kShownZoneCharacters)});
                return TessalAppText::string("invalidSchedule",
                                             "Choose a valid future date and time zone for this schedule.");
            case TessalScheduledTaskError::Kind::invalidTask:
                // The limits are filled in as localized numbers, so they follow the language along
                // with the sentence.
                return TessalAppText::bundle().format(
                    "invalidTask",
                    "Enter a title, prompt, and model. Agent and Plan prompts support up to %@ characters; all "
                    "prompts support up to %@ KB.",
                    {TessalStatusText::localizedMaximumCharacters(), TessalStatusText::localizedMaximumKilobytes()});
            case TessalScheduledTaskError::Kind::invalidStore:
                return TessalAppText::string(
                    "invalidStore",
                    "The saved scheduled tasks could not be read. The original file has been preserved.");
            case TessalScheduledTaskError::Kind::unsupportedVersion:
                return TessalAppText::string("unsupportedVersion",
                                             "These scheduled tasks were saved by an unsupported version of Tessal.");
            case TessalScheduledTaskError::Kind::storeUnavailable:
                return TessalAppText::string("storeUnavailable", "Scheduled task storage is unavailable.");
        }
    } catch (const DecodingError& failure) {
        // The reader's own reason is English: the sentence is ours, with the place in the
        // file that the user can look for.
        if (failure.path().empty())
            return TessalAppText::string("scheduledTasksInvalidJSON",
                                         "The file scheduled-tasks.json is not valid JSON.");
        // The path is cut to 120 visible characters, not bytes, so the cut does not split a
        // character.
        return TessalAppText::bundle().format("scheduledTasksUnreadableValue",
                                              "The value at “%@” in scheduled-tasks.json cannot be read.",
                                              {text::graphemePrefix(failure.path(), kShownPathCharacters)});
    } catch (...) {
    }
    // Outside the try block, so an error thrown while the sentence is made is not caught by the
    // handlers above.
    return errorSentence(error);
}

}  // namespace TessalScheduledTaskErrorMessage

namespace TessalScheduledTaskLabels {

// The single words use keys ending in "Status" where the plain key belongs to a run-end sentence:
// "completedStatus" is the state, "completed" the sentence below.
std::string state(TessalScheduledTaskRunState state) {
    switch (state) {
        case TessalScheduledTaskRunState::running:
            return TessalAppText::string("running", "Running");
        case TessalScheduledTaskRunState::completed:
            return TessalAppText::string("completedStatus", "Completed");
        case TessalScheduledTaskRunState::failed:
            return TessalAppText::string("failedStatus", "Failed");
        case TessalScheduledTaskRunState::stopped:
            return TessalAppText::string("stoppedStatus", "Stopped");
        case TessalScheduledTaskRunState::interrupted:
            return TessalAppText::string("interruptedStatus", "Interrupted");
    }
    return {};
}

// For these three the fallback wording comes from TessalScheduledTaskRuns, so the constants there
// and the untranslated texts here cannot drift apart.
std::string stopped() { return TessalAppText::string("stopped", TessalScheduledTaskRuns::stoppedDetail); }
std::string interrupted() { return TessalAppText::string("interrupted", TessalScheduledTaskRuns::interruptedDetail); }
std::string completed() { return TessalAppText::string("completed", TessalScheduledTaskRuns::completedDetail); }
std::string storageSaveFailed() {
    return TessalAppText::string("storageSaveFailed", "Scheduled tasks could not be saved.");
}
// The key differs from the function's name; kOutcomes has to use the key,
// "sidebarSourceFolderRemoved".
std::string sourceFolderRemoved() {
    return TessalAppText::string(
        "sidebarSourceFolderRemoved",
        "This chat’s source folder is no longer attached. Select a source folder to start a new chat.");
}

namespace {

// Holds a function instead of a text, so each lookup gives the sentence in the language of that
// moment. A stored string would stay in the language it was first made in.
struct Outcome {
    std::string_view key;
    std::string (*text)();
};

// Turns a kind into a function without parameters, the form the table's pointer needs; a lambda
// capturing the kind could not be stored there.
template <TessalScheduledExecutionError::Kind kind>
std::string executionText() {
    return TessalScheduledExecutionError(kind).message();
}

// Goes through message() so that the table holds the very sentence a reported error of this kind
// gets; outcomeKey compares whole texts.
template <TessalScheduledTaskError::Kind kind>
std::string errorText() {
    return TessalScheduledTaskErrorMessage::message(std::make_exception_ptr(TessalScheduledTaskError(kind)));
}

using Execution = TessalScheduledExecutionError::Kind;
using Failure = TessalScheduledTaskError::Kind;

// Every sentence a run may end with that the application writes itself, by key.
constexpr Outcome kOutcomes[] = {
    {"completed", completed},
    {"stopped", stopped},
    {"interrupted", interrupted},
    {"storageSaveFailed", storageSaveFailed},
    {"sidebarSourceFolderRemoved", sourceFolderRemoved},
    {"connectionMissing", executionText<Execution::connectionMissing>},
    {"projectRequired", executionText<Execution::projectRequired>},
    {"noAutomaticModel", executionText<Execution::noAutomaticModel>},
    {"historyUnavailable", executionText<Execution::historyUnavailable>},
    {"invalidSchedule", errorText<Failure::invalidSchedule>},
    {"invalidTask", errorText<Failure::invalidTask>},
    {"invalidStore", errorText<Failure::invalidStore>},
    {"unsupportedVersion", errorText<Failure::unsupportedVersion>},
    {"storeUnavailable", errorText<Failure::storeUnavailable>},
};

}  // namespace

// Compares the complete text with each sentence in the current language, so it has to be called
// before the language changes. A detail equal to stopped() gives "stopped"; the same sentence with
// one word added gives none.
std::optional<std::string> outcomeKey(const std::string& detail) {
    for (const auto& outcome : kOutcomes)
        if (outcome.text() == detail) return std::string(outcome.key);
    return std::nullopt;
}

std::string outcomeText(const TessalScheduledTaskRunOutput& output) {
    // A key that the table does not know falls through to the stored detail. Renaming a key
    // therefore leaves older runs in the language they were recorded in.
    if (output.detailKey)
        for (const auto& outcome : kOutcomes)
            if (outcome.key == *output.detailKey) return outcome.text();
    // With neither a known key nor a detail the result is empty.
    return output.detail.value_or(std::string());
}

}  // namespace TessalScheduledTaskLabels
}  // namespace tessal
