#pragma once

// What the automation centre's planner panel and advanced controls show and allow, as
// pure decisions over the model's fields: the start button's eleven conditions, the
// planner's action area and boxes, the countdown, the proposal box's heading and key,
// and the advanced controls' enabling. The views (qml/Automation/) ask these through
// the `AutomationPanels` singleton; the model's own operations check again on use.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Date.h"

namespace tessal::TessalAutomationPanels {

// The efforts the agent options offer, in picker order; the stronger ones a chat goal
// may set show no choice.
inline constexpr std::array<std::string_view, 4> offeredEfforts{"auto", "quick", "balanced", "deep"};

// Everything the start button ("Plan action" or "Start goal") depends on.
struct StartInputs {
    bool builtinConnection = false;
    bool connectionOperationInProgress = false;
    std::string mode;  // "agent", "one" or "task"
    bool snapshotPresent = false;
    bool accessibilityGranted = false;
    bool automaticAppChoice = false;
    bool applicationSelected = false;
    bool connected = false;
    bool modelAvailable = false;
    bool generating = false;
    bool downloadActive = false;
    bool executing = false;
    std::string instruction;
};

// The first of the eleven start conditions that fails, numbered 1 to 11 in the order
// they are tested; none when the button may be pressed.
std::optional<int> unmetStartCondition(const StartInputs& inputs);
inline bool canStart(const StartInputs& inputs) { return !unmetStartCondition(inputs); }

// What the planner panel's action area holds.
enum class PlannerAction { start, stopPlanning, stopTask };

struct PlannerInputs {
    std::string mode;
    bool planning = false;
    bool executing = false;
    bool following = false;
    bool hasTaskState = false;
    bool hasTaskEvents = false;
    bool reviewPending = false;
    bool confirmationShown = false;
};

struct PlannerState {
    PlannerAction action = PlannerAction::start;
    // The small spinner beside "Stop" or "Stop task".
    bool spinner = false;
    bool modePickerEnabled = true;
    bool instructionEnabled = true;
    bool agentOptionsEnabled = true;
    bool showsAgentOptions = false;
    bool showsProgress = false;
    // "Review this action": a review waits with its dialog lowered.
    bool showsReviewAction = false;
};

PlannerState plannerState(const PlannerInputs& inputs);

// The proposal box: its heading's two words and whether "Review & execute…" shows.
struct ProposalHeading {
    bool report = false;   // "AI REPORT" rather than "PROPOSAL"
    std::string kindWord;  // "complete" or the kind's raw name
    bool reviewable = false;
};
ProposalHeading proposalHeading(std::string_view kind, bool following);

// A proposal's key as the detail row names it: the manual key's title, else the key
// name capitalised word by word ("reload" reads "Reload").
std::string keyTitle(std::string_view key);

// Whole seconds from `now` to `wake`, cut toward zero and never below 0.
std::int64_t secondsUntil(Date wake, Date now);

// The advanced controls' enabling.
struct AdvancedInputs {
    bool accessibilityGranted = false;
    bool applicationSelected = false;
    bool snapshotPresent = false;
    bool executing = false;
    bool planning = false;
    bool following = false;
    std::string browserURL;
};

struct AdvancedEnabling {
    bool manualSection = false;
    bool click = false;
    bool typeText = false;
    bool sendKey = false;
    bool browserSection = false;
    bool browserCommands = false;
    bool openURL = false;
    bool monitorSwitch = false;
};

AdvancedEnabling advancedEnabling(const AdvancedInputs& inputs);

}  // namespace tessal::TessalAutomationPanels
