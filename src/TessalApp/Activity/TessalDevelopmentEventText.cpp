/*
 * Chooses the text for one development event by trying sources from the most specific to the most
 * general, where the first match wins. A checkpoint status is recognised by its message, then come
 * project item tools, then running desktop and Office tools, then a small table of started and
 * finished rules. What none of them covers keeps the run's own message, remade where a
 * localization table recognises it. The two tool helpers return a key and fallback pair or
 * nothing, and the lookup happens only once a pair is chosen. No state is kept between calls.
 */
#include "TessalApp/Activity/TessalDevelopmentEventText.h"

#include <optional>
#include <string_view>
#include <utility>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"
#include "TessalLocalization/TessalProjectApprovalText.h"

namespace tessal {
namespace {

using EventKind = DevelopmentEvent::Kind;

// Both views must point at storage that outlives the pair. The pairs here are built from string
// literals, so they can sit in constexpr tables and be returned by value.
struct EventText {
    std::string_view key;
    std::string_view fallback;
};

std::string eventLookUp(EventText text) { return TessalAppText::string(text.key, text.fallback); }

// Move, rename and trash: both the finish and the file change count as done.
std::optional<EventText> projectItemText(const DevelopmentEvent& event) {
    // A failed event gets no text here. A move_item event with a failure matches no later table
    // either, so it shows the run's message and not "Item moved".
    if (!event.tool || event.failure) return std::nullopt;
    const bool started = event.kind == EventKind::toolStarted;
    const bool done = event.kind == EventKind::toolFinished || event.kind == EventKind::fileChanged;
    if (!started && !done) return std::nullopt;
    const std::string& tool = *event.tool;
    if (tool == "move_item")
        return started ? EventText{"projectItemMoving", "Moving item"} : EventText{"projectItemMoved", "Item moved"};
    if (tool == "rename_item")
        return started ? EventText{"projectItemRenaming", "Renaming item"}
                       : EventText{"projectItemRenamed", "Item renamed"};
    if (tool == "trash_item")
        return started ? EventText{"projectItemTrashing", "Moving item to Trash"}
                       : EventText{"projectItemTrashed", "Item moved to Trash"};
    return std::nullopt;
}

// The desktop and Office tools while they run, by their short names: their descriptions
// are written for the model.
std::optional<EventText> desktopToolText(const DevelopmentEvent& event) {
    // Only the start has an entry: office_render reads "Rendering pages" at toolStarted, and at
    // toolFinished it falls through to the run's own message.
    if (!event.tool || event.kind != EventKind::toolStarted) return std::nullopt;
    static constexpr std::pair<std::string_view, EventText> names[] = {
        {"tessal_mac_apps", {"desktopToolListingApps", "Listing apps"}},
        {"tessal_mac_inspect", {"desktopToolReadingApp", "Reading the app"}},
        {"tessal_mac_open_app", {"desktopToolOpeningApp", "Opening the app"}},
        {"tessal_mac_open_project", {"desktopToolOpeningProject", "Opening the project"}},
        {"tessal_mac_click", {"desktopToolClicking", "Clicking in the app"}},
        {"tessal_mac_type_text", {"desktopToolTyping", "Typing in the app"}},
        {"tessal_mac_press_key", {"desktopToolPressingKey", "Pressing a key in the app"}},
        {"tessal_mac_windows", {"desktopToolListingWindows", "Listing windows"}},
        {"tessal_mac_screenshot", {"desktopToolCapturing", "Capturing a window"}},
        {"office_status", {"officeToolChecking", "Checking the Office runtime"}},
        {"office_convert", {"officeToolConverting", "Converting to PDF"}},
        {"office_render", {"officeToolRendering", "Rendering pages"}},
        {"office_recalculate", {"officeToolRecalculating", "Recalculating the workbook"}},
    };
    for (const auto& [tool, text] : names)
        if (*event.tool == tool) return text;
    return std::nullopt;
}

// The run's own message; one it made from the localization layer's tables is made again,
// so that a line already on screen follows a change of language.
std::string runMessage(const DevelopmentEvent& event) {
    // The tables are asked in this order and the first that can remake the message decides. A
    // message neither can remake is returned unchanged.
    for (const auto table : {TessalDevelopmentRunText::allMessages(), TessalProjectApprovalText::allMessages()})
        if (auto remade = remadeInSavedLanguage(table, event.message)) return *remade;
    return event.message;
}

}  // namespace

std::string localizedMessage(const DevelopmentEvent& event) {
    // Tested before the tool is looked at, and both the kind and the exact message must match. The
    // same words under another kind go through the steps below like any other event.
    if (event.kind == EventKind::status && event.message == DevelopmentEvent::taskCheckpointUnavailableMessage)
        return eventLookUp({"statusTaskCheckpointUnavailable", "Task progress could not be saved"});
    if (auto text = projectItemText(event)) return eventLookUp(*text);
    if (auto text = desktopToolText(event)) return eventLookUp(*text);
    if (!event.tool) return runMessage(event);

    // The first rule whose tool matches decides, even when the event itself keeps its
    // own message (a failed finish, another kind).
    const bool started = event.kind == EventKind::toolStarted;
    // A finish counts only without a failure. For request_user_input a finish without one reads
    // "Your answer was received", while a failed one still matches its rule but shows the run's
    // message.
    const bool finished = event.kind == EventKind::toolFinished && !event.failure;
    struct Rule {
        std::string_view tool;
        EventText started;
        EventText finished;
    };
    static constexpr Rule rules[] = {
        {"create_folder", {"folderCreating", "Creating folder"}, {"folderReady", "Folder is ready"}},
        {"open_project_folder", {"handoffOpening", "Opening project…"}, {"folderReady", "Folder is ready"}},
        {"parallel_tasks",
         {"trackingParallelStarted", "Running parallel helpers"},
         {"trackingParallelFinished", "Parallel helpers finished"}},
        {"request_user_input",
         {"questionWaitingForAnswer", "Waiting for your answer"},
         {"questionAnswerReceived", "Your answer was received"}},
    };
    for (const Rule& rule : rules) {
        if (*event.tool != rule.tool) continue;
        if (started) return eventLookUp(rule.started);
        if (finished) return eventLookUp(rule.finished);
        return runMessage(event);
    }
    return runMessage(event);
}

}  // namespace tessal
