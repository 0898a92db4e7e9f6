/*
 * Works out, from values passed in, which planner and manual controls are enabled or shown and
 * what a few labels read. Results start from the defaults in the header and are filled from the
 * inputs, with nothing kept between calls, so the functions can be called in any order. The flags
 * are a picture of one moment: a caller has to ask again whenever an input changes.
 */
#include "TessalApp/Automation/TessalAutomationPanels.h"

#include <cmath>
#include <iterator>

#include "Platform/Text.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"

namespace tessal::TessalAutomationPanels {

std::optional<int> unmetStartCondition(const StartInputs& inputs) {
    // The position here plus one is the number returned, so a condition inserted in the middle
    // renumbers those after it. With the first three met and accessibility not granted, index 3
    // fails and the answer is 4.
    const bool conditions[] = {
        inputs.builtinConnection,
        !inputs.connectionOperationInProgress,
        inputs.mode != "one" || inputs.snapshotPresent,
        inputs.accessibilityGranted,
        (inputs.mode == "agent" && inputs.automaticAppChoice) || inputs.applicationSelected,
        inputs.connected,
        inputs.modelAvailable,
        !inputs.generating,
        !inputs.downloadActive,
        !inputs.executing,
        !text::isWhitespaceOrEmpty(inputs.instruction),
    };
    for (int index = 0; index < static_cast<int>(std::size(conditions)); ++index)
        if (!conditions[index]) return index + 1;
    return std::nullopt;
}

PlannerState plannerState(const PlannerInputs& inputs) {
    PlannerState state;
    const bool busy = inputs.planning || inputs.executing || inputs.following;
    // Tested before planning, because a followed task can also be planning and then needs
    // stopTask. When only executing is set, the action stays start and just the mode picker is
    // disabled.
    if (inputs.following) {
        state.action = PlannerAction::stopTask;
        state.spinner = inputs.planning || inputs.executing;
    } else if (inputs.planning) {
        state.action = PlannerAction::stopPlanning;
        state.spinner = true;
    }
    state.modePickerEnabled = !busy;
    state.instructionEnabled = !inputs.planning && !inputs.following;
    state.agentOptionsEnabled = !inputs.following;
    state.showsAgentOptions = inputs.mode == "agent";
    state.showsProgress = inputs.mode != "one" && (inputs.hasTaskState || inputs.hasTaskEvents);
    // Without this a review kept waiting behind a routine step could never be approved.
    state.showsReviewAction = inputs.reviewPending && !inputs.confirmationShown;
    return state;
}

ProposalHeading proposalHeading(std::string_view kind, bool following) {
    ProposalHeading heading;
    heading.report = kind == "complete";
    heading.kindWord = std::string(kind);
    // An inspect proposal can be reviewed only outside a followed task.
    heading.reviewable = kind != "complete" && kind != "wait" && !(kind == "inspect" && following);
    return heading;
}

std::string keyTitle(std::string_view key) {
    if (const auto manual = TessalAutomationOptions::manualKeyFromRaw(key))
        return TessalAutomationOptions::title(*manual);
    return TessalAutomationLabels::capitalized(key);
}

std::int64_t secondsUntil(Date wake, Date now) {
    // With 2.9 seconds left this gives 2, and with 0.9 it gives 0 although the wake time has not
    // quite come.
    const double seconds = std::trunc(wake.referenceSeconds() - now.referenceSeconds());
    return seconds > 0 ? static_cast<std::int64_t>(seconds) : 0;
}

AdvancedEnabling advancedEnabling(const AdvancedInputs& inputs) {
    AdvancedEnabling enabling;
    const bool busy = inputs.executing || inputs.planning || inputs.following;
    const bool target = inputs.accessibilityGranted && inputs.applicationSelected;
    enabling.manualSection = target && !busy;
    enabling.click = enabling.manualSection && inputs.snapshotPresent;
    enabling.typeText = enabling.click;
    enabling.sendKey = enabling.manualSection;
    enabling.browserSection = !busy;
    enabling.browserCommands = enabling.browserSection && target;
    // Needs no selected application, unlike browserCommands, only an address that is not blank.
    enabling.openURL = enabling.browserSection && !text::isWhitespaceOrEmpty(inputs.browserURL);
    enabling.monitorSwitch = target && !busy;
    return enabling;
}

}  // namespace tessal::TessalAutomationPanels
