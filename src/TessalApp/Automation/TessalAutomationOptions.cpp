#include "TessalApp/Automation/TessalAutomationOptions.h"

#include <array>

#include "TessalApp/Automation/TessalAutomationText.h"
#include "TessalApp/Core/TessalAppText.h"

namespace tessal {
namespace {

struct Entry {
    std::string_view raw;
    std::string_view key;
    std::string_view english;
};

constexpr std::array<Entry, 3> modes{{{"agent", "appAutomationAgent", "Agent"},
                                      {"one", "appAutomationOneAction", "One action"},
                                      {"task", "appAutomationReviewSteps", "Review each step"}}};
constexpr std::array<Entry, 8> keys{{{"return", "appAutomationReturnKey", "Return"},
                                     {"escape", "appAutomationEscapeKey", "Escape"},
                                     {"tab", "appAutomationTabKey", "Tab"},
                                     {"space", "appAutomationSpaceKey", "Space"},
                                     {"up", "appAutomationUpKey", "Up"},
                                     {"down", "appAutomationDownKey", "Down"},
                                     {"left", "appAutomationLeftKey", "Left"},
                                     {"right", "appAutomationRightKey", "Right"}}};
constexpr std::array<Entry, 3> commands{{{"back", "appAutomationBack", "Back"},
                                         {"forward", "appAutomationForward", "Forward"},
                                         {"reload", "appAutomationReload", "Reload"}}};

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Entry, N>& table, std::string_view raw) {
    for (std::size_t index = 0; index < N; ++index)
        if (table[index].raw == raw) return static_cast<Enum>(index);
    return std::nullopt;
}

template <typename Enum, std::size_t N>
std::vector<Enum> everyCase() {
    std::vector<Enum> cases;
    for (std::size_t index = 0; index < N; ++index) cases.push_back(static_cast<Enum>(index));
    return cases;
}

std::string lookUp(const Entry& entry) { return TessalAppText::string(entry.key, entry.english); }

}  // namespace

std::string_view rawValue(TessalAutomationPlannerMode mode) { return modes[static_cast<std::size_t>(mode)].raw; }
std::string_view rawValue(TessalAutomationManualKey key) { return keys[static_cast<std::size_t>(key)].raw; }
std::string_view rawValue(TessalAutomationBrowserCommand command) {
    return commands[static_cast<std::size_t>(command)].raw;
}
int rawValue(TessalAutomationMonitorInterval interval) { return static_cast<int>(interval); }

std::optional<TessalAutomationPlannerMode> plannerModeFromRaw(std::string_view raw) {
    return fromRaw<TessalAutomationPlannerMode>(modes, raw);
}
std::optional<TessalAutomationManualKey> manualKeyFromRaw(std::string_view raw) {
    return fromRaw<TessalAutomationManualKey>(keys, raw);
}
std::optional<TessalAutomationBrowserCommand> browserCommandFromRaw(std::string_view raw) {
    return fromRaw<TessalAutomationBrowserCommand>(commands, raw);
}
std::optional<TessalAutomationMonitorInterval> monitorIntervalFromRaw(int seconds) {
    for (const auto interval : allMonitorIntervals())
        if (rawValue(interval) == seconds) return interval;
    return std::nullopt;
}

const std::vector<TessalAutomationPlannerMode>& allPlannerModes() {
    static const auto cases = everyCase<TessalAutomationPlannerMode, modes.size()>();
    return cases;
}
const std::vector<TessalAutomationManualKey>& allManualKeys() {
    static const auto cases = everyCase<TessalAutomationManualKey, keys.size()>();
    return cases;
}
const std::vector<TessalAutomationBrowserCommand>& allBrowserCommands() {
    static const auto cases = everyCase<TessalAutomationBrowserCommand, commands.size()>();
    return cases;
}
const std::vector<TessalAutomationMonitorInterval>& allMonitorIntervals() {
    static const std::vector<TessalAutomationMonitorInterval> cases{TessalAutomationMonitorInterval::shortInterval,
                                                                    TessalAutomationMonitorInterval::standard,
                                                                    TessalAutomationMonitorInterval::longInterval};
    return cases;
}

std::string title(TessalAutomationPlannerMode mode) { return lookUp(modes[static_cast<std::size_t>(mode)]); }
std::string title(TessalAutomationManualKey key) { return lookUp(keys[static_cast<std::size_t>(key)]); }
std::string title(TessalAutomationBrowserCommand command) {
    return lookUp(commands[static_cast<std::size_t>(command)]);
}

namespace TessalAutomationLabels {

std::string thermalState(std::string_view state) {
    static constexpr std::array<Entry, 4> states{{{"nominal", "appAutomationThermalNominal", "Nominal"},
                                                  {"fair", "appAutomationThermalFair", "Fair"},
                                                  {"serious", "appAutomationThermalSerious", "Serious"},
                                                  {"critical", "appAutomationThermalCritical", "Critical"}}};
    const auto lowered = TessalAutomationText::lowercased(state);
    for (const auto& entry : states)
        if (entry.raw == lowered) return lookUp(entry);
    return TessalAutomationText::capitalized(state);
}

std::string effort(std::string_view raw) {
    static constexpr std::array<Entry, 4> efforts{{{"auto", "appAutomationAuto", "Auto"},
                                                   {"quick", "appAutomationQuick", "Quick"},
                                                   {"balanced", "appAutomationBalanced", "Balanced"},
                                                   {"deep", "appAutomationDeep", "Deep"}}};
    for (const auto& entry : efforts)
        if (entry.raw == raw) return lookUp(entry);
    return TessalAutomationText::capitalized(raw);
}

}  // namespace TessalAutomationLabels
}  // namespace tessal
