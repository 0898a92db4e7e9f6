/*
 * Maps the centre's fixed choices and state words to raw values and localised labels through
 * constant tables. An enum value indexes its table directly, while incoming text is searched for
 * row by row. Titles and table labels both end in `lookUp`, which asks for the text anew on each
 * call. An unknown raw value gives no option, whereas the label functions fall back to the word
 * itself, capitalised or unchanged.
 */
#include "TessalApp/Automation/TessalAutomationOptions.h"

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

namespace {

// One row: the raw value, the key of its localised text and the English passed along with that
// key. The views point at string literals, so they stay valid for the whole run.
struct Entry {
    std::string_view raw;
    std::string_view key;
    std::string_view english;
};

// Rows must keep the order of the enum's cases: `reviewSteps` is the third case, so it casts to 2
// and reads the "task" row. A case added without a row in the same place would read a wrong row or
// run past the end.
constexpr std::array<Entry, 3> plannerModes{{
    {"agent", "appAutomationAgent", "Agent"},
    {"one", "appAutomationOneAction", "One action"},
    {"task", "appAutomationReviewSteps", "Review each step"},
}};

// The enum's order applies here too, though the names differ: `upArrow` is case 4 and its raw
// value is "up".
constexpr std::array<Entry, 8> manualKeys{{
    {"return", "appAutomationReturnKey", "Return"},
    {"escape", "appAutomationEscapeKey", "Escape"},
    {"tab", "appAutomationTabKey", "Tab"},
    {"space", "appAutomationSpaceKey", "Space"},
    {"up", "appAutomationUpKey", "Up"},
    {"down", "appAutomationDownKey", "Down"},
    {"left", "appAutomationLeftKey", "Left"},
    {"right", "appAutomationRightKey", "Right"},
}};

constexpr std::array<Entry, 3> browserCommands{{
    {"back", "appAutomationBack", "Back"},
    {"forward", "appAutomationForward", "Forward"},
    {"reload", "appAutomationReload", "Reload"},
}};

// Indexed by the interval's case, so `standard`, case 1, is 30 seconds.
constexpr std::array<int, 3> monitorSeconds{15, 30, 60};

// The platform's four names, then the system monitor's words for the same states.
constexpr std::array<Entry, 9> thermalStates{{
    {"nominal", "appAutomationThermalNominal", "Nominal"},
    {"fair", "appAutomationThermalFair", "Fair"},
    {"serious", "appAutomationThermalSerious", "Serious"},
    {"critical", "appAutomationThermalCritical", "Critical"},
    {"normal", "appAutomationThermalNominal", "Nominal"},
    {"warm", "appAutomationThermalFair", "Fair"},
    {"hot", "appAutomationThermalSerious", "Serious"},
    {"very hot", "appAutomationThermalCritical", "Critical"},
    {"unavailable", "appAutomationThermalUnavailable", "Unavailable"},
}};

// No enum indexes this table; it is searched by raw text, so its rows may be reordered without
// changing a result.
constexpr std::array<Entry, 4> efforts{{
    {"auto", "appAutomationAuto", "Auto"},
    {"quick", "appAutomationQuick", "Quick"},
    {"balanced", "appAutomationBalanced", "Balanced"},
    {"deep", "appAutomationDeep", "Deep"},
}};

// The step line names the effort by its raw value in English and by the language's own word elsewhere.
constexpr std::array<Entry, 4> stepEfforts{{
    {"auto", "controlStepEffortAuto", "auto"},
    {"quick", "controlStepEffortQuick", "quick"},
    {"balanced", "controlStepEffortBalanced", "balanced"},
    {"deep", "controlStepEffortDeep", "deep"},
}};

constexpr std::array<Entry, 9> proposalKinds{{
    {"inspect", "controlKindInspect", "inspect"},
    {"launch", "controlKindLaunch", "launch"},
    {"activate", "controlKindActivate", "activate"},
    {"openURL", "controlKindOpenURL", "openURL"},
    {"click", "controlKindClick", "click"},
    {"typeText", "controlKindTypeText", "typeText"},
    {"pressKey", "controlKindPressKey", "pressKey"},
    {"complete", "controlKindComplete", "complete"},
    {"wait", "controlKindWait", "wait"},
}};

// The index is not checked, so `value` must be a declared case of the enum that belongs to
// `table`.
template <typename Enum, std::size_t N>
const Entry& entry(const std::array<Entry, N>& table, Enum value) {
    return table[static_cast<std::size_t>(value)];
}

// The inverse of `entry`: the position of the matching row becomes the case, so "tab" in row 2 of
// the manual keys gives `tab`. `Enum` appears only in the return type and cannot be deduced, which
// is why callers name it.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Entry, N>& table, std::string_view raw) {
    for (std::size_t index = 0; index < N; ++index)
        if (table[index].raw == raw) return static_cast<Enum>(index);
    return std::nullopt;
}

std::string lookUp(const Entry& found) { return TessalAppText::string(found.key, found.english); }

// The label of `raw` in `table`, or nothing when the table does not know it.
template <std::size_t N>
std::optional<std::string> labelOf(const std::array<Entry, N>& table, std::string_view raw) {
    for (const auto& known : table)
        if (known.raw == raw) return lookUp(known);
    return std::nullopt;
}

}  // namespace

namespace TessalAutomationOptions {

std::string_view rawValue(TessalAutomationPlannerMode mode) { return entry(plannerModes, mode).raw; }
std::string_view rawValue(TessalAutomationManualKey key) { return entry(manualKeys, key).raw; }
std::string_view rawValue(TessalAutomationBrowserCommand command) { return entry(browserCommands, command).raw; }
int rawValue(TessalAutomationMonitorInterval interval) { return monitorSeconds[static_cast<std::size_t>(interval)]; }

std::optional<TessalAutomationPlannerMode> plannerModeFromRaw(std::string_view raw) {
    return fromRaw<TessalAutomationPlannerMode>(plannerModes, raw);
}
std::optional<TessalAutomationManualKey> manualKeyFromRaw(std::string_view raw) {
    return fromRaw<TessalAutomationManualKey>(manualKeys, raw);
}
std::optional<TessalAutomationBrowserCommand> browserCommandFromRaw(std::string_view raw) {
    return fromRaw<TessalAutomationBrowserCommand>(browserCommands, raw);
}
// The comparison widens the table's int to long long, so a huge number of seconds matches nothing
// instead of being cut down to a valid interval.
std::optional<TessalAutomationMonitorInterval> monitorIntervalFromRaw(long long seconds) {
    for (std::size_t index = 0; index < monitorSeconds.size(); ++index)
        if (monitorSeconds[index] == seconds) return static_cast<TessalAutomationMonitorInterval>(index);
    return std::nullopt;
}

std::string title(TessalAutomationPlannerMode mode) { return lookUp(entry(plannerModes, mode)); }
std::string title(TessalAutomationManualKey key) { return lookUp(entry(manualKeys, key)); }
std::string title(TessalAutomationBrowserCommand command) { return lookUp(entry(browserCommands, command)); }

}  // namespace TessalAutomationOptions

namespace TessalAutomationLabels {

std::string thermalState(std::string_view state) {
    // The lower-case copy serves matching only: "Very Hot" finds "very hot" and reads as the
    // critical label. The fallback below works from the text as given.
    const std::string lower = text::lowercased(state);
    if (auto label = labelOf(thermalStates, lower)) return *label;
    // Kept out of the table, yet still matched in any letter case because it tests the lowered
    // copy.
    if (lower == "unknown") return TessalAppText::string("appAutomationMeasuring", "Measuring");
    return capitalized(state);
}

std::string effort(std::string_view rawEffort) {
    // Matching is case-sensitive here, unlike for thermal states: "DEEP" misses the table and
    // comes back as an untranslated "Deep".
    if (auto label = labelOf(efforts, rawEffort)) return *label;
    return capitalized(rawEffort);
}

std::string stepEffort(std::string_view rawEffort) {
    // An unknown "xhigh" stays "xhigh" here, where `effort` would give "Xhigh".
    return labelOf(stepEfforts, rawEffort).value_or(std::string(rawEffort));
}

std::string proposalKind(std::string_view rawKind) {
    return labelOf(proposalKinds, rawKind).value_or(std::string(rawKind));
}

// Works by grapheme, so a letter and its combining marks are cased together. Only whitespace
// separates words: "very HOT-SPOT" becomes "Very Hot-spot". Empty input gives an empty string.
std::string capitalized(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    bool wordStart = true;
    for (const auto& grapheme : text::graphemes(value)) {
        // The first scalar decides for the whole grapheme; whitespace is copied as it is, so runs
        // of spaces survive.
        if (text::isWhitespace(text::scalarAt(grapheme, 0).value)) {
            result += grapheme;
            wordStart = true;
            continue;
        }
        // The first grapheme after whitespace uses up the word start even when it is no letter, so
        // "(hot" stays "(hot".
        result += wordStart ? text::uppercased(grapheme) : text::lowercased(grapheme);
        wordStart = false;
    }
    return result;
}

}  // namespace TessalAutomationLabels

}  // namespace tessal
