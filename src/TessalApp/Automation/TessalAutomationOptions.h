#pragma once

// The automation centre's fixed choices (planning mode, manual key, browser command,
// monitor interval) with their raw values and titles, and the display labels of a
// thermal state and an agent effort. The model stores raw values; views show titles.
// Stateless: a title is looked up on every call, so it follows the interface language.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

enum class TessalAutomationPlannerMode { agent, oneAction, reviewSteps };
enum class TessalAutomationManualKey { returnKey, escape, tab, space, upArrow, downArrow, leftArrow, rightArrow };
enum class TessalAutomationBrowserCommand { back, forward, reload };
enum class TessalAutomationMonitorInterval { shortInterval, standard, longInterval };

namespace TessalAutomationOptions {

// Every case, in the order of the pickers built from it.
inline constexpr std::array<TessalAutomationPlannerMode, 3> allPlannerModes{TessalAutomationPlannerMode::agent,
                                                                            TessalAutomationPlannerMode::oneAction,
                                                                            TessalAutomationPlannerMode::reviewSteps};
inline constexpr std::array<TessalAutomationManualKey, 8> allManualKeys{
    TessalAutomationManualKey::returnKey, TessalAutomationManualKey::escape,    TessalAutomationManualKey::tab,
    TessalAutomationManualKey::space,     TessalAutomationManualKey::upArrow,   TessalAutomationManualKey::downArrow,
    TessalAutomationManualKey::leftArrow, TessalAutomationManualKey::rightArrow};
inline constexpr std::array<TessalAutomationBrowserCommand, 3> allBrowserCommands{
    TessalAutomationBrowserCommand::back, TessalAutomationBrowserCommand::forward,
    TessalAutomationBrowserCommand::reload};
inline constexpr std::array<TessalAutomationMonitorInterval, 3> allMonitorIntervals{
    TessalAutomationMonitorInterval::shortInterval, TessalAutomationMonitorInterval::standard,
    TessalAutomationMonitorInterval::longInterval};

// "agent", "one", "task"; "return", "escape", ... "right"; "back", "forward", "reload";
// 15, 30, 60 seconds.
std::string_view rawValue(TessalAutomationPlannerMode mode);
std::string_view rawValue(TessalAutomationManualKey key);
std::string_view rawValue(TessalAutomationBrowserCommand command);
int rawValue(TessalAutomationMonitorInterval interval);

// Exact matches only: "Return" and "enter" are no manual key.
std::optional<TessalAutomationPlannerMode> plannerModeFromRaw(std::string_view raw);
std::optional<TessalAutomationManualKey> manualKeyFromRaw(std::string_view raw);
std::optional<TessalAutomationBrowserCommand> browserCommandFromRaw(std::string_view raw);
std::optional<TessalAutomationMonitorInterval> monitorIntervalFromRaw(long long seconds);

// The title in the interface language, English when the table has none.
std::string title(TessalAutomationPlannerMode mode);
std::string title(TessalAutomationManualKey key);
std::string title(TessalAutomationBrowserCommand command);

}  // namespace TessalAutomationOptions

namespace TessalAutomationLabels {

// The system monitor's word ("Normal", "Warm", "Hot", "Very hot") or a platform name
// (nominal, fair, serious, critical), in any letter case, as its localised label;
// "Unknown" reads "Measuring"; anything else comes back capitalised word by word.
std::string thermalState(std::string_view state);
// "auto", "quick", "balanced" and "deep" (exactly) as their labels; any other raw
// effort capitalised word by word ("xhigh" reads "Xhigh" in every language).
std::string effort(std::string_view rawEffort);
// A raw effort as a planning step's line names it: English keeps the raw value, the other
// languages their word for it; any other value comes back as it is.
std::string stepEffort(std::string_view rawEffort);
// A proposal's raw kind ("inspect", "launch", "activate", "openURL", "click", "typeText",
// "pressKey", "complete" or "wait") as its name; English keeps the raw name, and any other
// value comes back as it is.
std::string proposalKind(std::string_view rawKind);
// The first letter of every word upper-case, the others lower-case.
std::string capitalized(std::string_view text);

}  // namespace TessalAutomationLabels

}  // namespace tessal
