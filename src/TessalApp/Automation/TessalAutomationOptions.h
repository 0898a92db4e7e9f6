#pragma once

// The automation centre's fixed choices (planner mode, manual key, browser command,
// monitor interval) with their raw values and localized titles, and the labels of a
// thermal state and an effort level. The model stores the raw values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

enum class TessalAutomationPlannerMode { agent, oneAction, reviewSteps };
enum class TessalAutomationManualKey { returnKey, escape, tab, space, upArrow, downArrow, leftArrow, rightArrow };
enum class TessalAutomationBrowserCommand { back, forward, reload };
enum class TessalAutomationMonitorInterval { shortInterval = 15, standard = 30, longInterval = 60 };

std::string_view rawValue(TessalAutomationPlannerMode mode);
std::string_view rawValue(TessalAutomationManualKey key);
std::string_view rawValue(TessalAutomationBrowserCommand command);
int rawValue(TessalAutomationMonitorInterval interval);

// Exact, case-sensitive matches only.
std::optional<TessalAutomationPlannerMode> plannerModeFromRaw(std::string_view raw);
std::optional<TessalAutomationManualKey> manualKeyFromRaw(std::string_view raw);
std::optional<TessalAutomationBrowserCommand> browserCommandFromRaw(std::string_view raw);
std::optional<TessalAutomationMonitorInterval> monitorIntervalFromRaw(int seconds);

const std::vector<TessalAutomationPlannerMode>& allPlannerModes();
const std::vector<TessalAutomationManualKey>& allManualKeys();
const std::vector<TessalAutomationBrowserCommand>& allBrowserCommands();
const std::vector<TessalAutomationMonitorInterval>& allMonitorIntervals();

// Looked up on every call, in the current interface language.
std::string title(TessalAutomationPlannerMode mode);
std::string title(TessalAutomationManualKey key);
std::string title(TessalAutomationBrowserCommand command);

namespace TessalAutomationLabels {
// "nominal", "fair", "serious" and "critical" in any letter case are translated; any
// other word comes back with each word capitalised.
std::string thermalState(std::string_view state);
// "auto", "quick", "balanced" and "deep" exactly are translated; others capitalised.
std::string effort(std::string_view raw);
}  // namespace TessalAutomationLabels

}  // namespace tessal
