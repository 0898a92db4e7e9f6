/*
 * Keeps the raw name and the budget of each effort level in one table, so that coding, decoding
 * and budget lookup read the same rows. It also turns the automatic level into a fixed one through
 * an ordered chain of checks on the failure count and the request text, where the first match
 * decides. JSON reading and writing go through the same raw names.
 */
#include "ModelDomain/Basics/AgentEffort.h"

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

struct EffortRow {
    AgentEffort effort;
    std::string_view raw;
    TessalDevelopmentEffortBudget budget;
};

constexpr std::array<EffortRow, 7> kEfforts{{
    {AgentEffort::automatic, "auto", {20, 4096}},
    {AgentEffort::quick, "quick", {12, 2048}},
    {AgentEffort::balanced, "balanced", {20, 4096}},
    {AgentEffort::deep, "deep", {30, 6144}},
    {AgentEffort::extraHigh, "xhigh", {30, 8192}},
    {AgentEffort::maximum, "max", {30, 10240}},
    {AgentEffort::ultra, "ultra", {30, 12288}},
}};

constexpr std::size_t kDeepRequestBytes = 1500;
constexpr std::size_t kBalancedRequestCharacters = 160;

constexpr std::array<std::string_view, 11> kDeepKeywords{"debug",        "refactor",  "compare",  "research",
                                                         "investigate",  "analyze",   "analyse",  "diagnose",
                                                         "troubleshoot", "summarize", "summarise"};

// "open " ends in a space so that "opening" does not match, while "reload" has none and also
// matches "reloading".
constexpr std::array<std::string_view, 6> kQuickPrefixes{"open ",  "launch ", "activate ",
                                                         "reload", "go back", "go forward"};

constexpr std::array<std::string_view, 5> kConnectors{" and ", " then ", " after ", " until ", "\n"};

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& needles) {
    for (std::string_view needle : needles) {
        if (text.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

// A value that matches no row gets the automatic row, so the returned reference is always to a
// table entry.
const EffortRow& rowOf(AgentEffort effort) {
    for (const auto& row : kEfforts) {
        if (row.effort == effort) return row;
    }
    return kEfforts[0];
}

}  // namespace

std::string_view toRaw(AgentEffort effort) { return rowOf(effort).raw; }

std::optional<AgentEffort> agentEffortFromRaw(std::string_view rawValue) {
    for (const auto& row : kEfforts) {
        if (row.raw == rawValue) return row.effort;
    }
    return std::nullopt;
}

TessalDevelopmentEffortBudget developmentBudget(AgentEffort effort) { return rowOf(effort).budget; }

AgentEffort resolved(AgentEffort effort, std::string_view requestText, int failureCount) {
    if (effort != AgentEffort::automatic) return effort;
    const std::string lowered = text::lowercased(requestText);
    // Two failures outweigh the text. A single failure is checked only after length and keywords,
    // so it cannot lower a request that those rate as deep.
    if (failureCount >= 2) return AgentEffort::deep;
    if (requestText.size() > kDeepRequestBytes) return AgentEffort::deep;
    // Keywords match anywhere, even inside longer words: "debugger" counts as "debug".
    if (containsAny(lowered, kDeepKeywords)) return AgentEffort::deep;
    if (failureCount == 1) return AgentEffort::balanced;
    // A text of at most 160 bytes cannot hold more than 160 characters.
    if (requestText.size() > kBalancedRequestCharacters &&
        text::graphemeCount(requestText) > kBalancedRequestCharacters) {
        return AgentEffort::balanced;
    }
    bool navigation = false;
    for (std::string_view prefix : kQuickPrefixes) {
        if (std::string_view(lowered).starts_with(prefix)) navigation = true;
    }
    if (!navigation) return AgentEffort::balanced;
    // A connector hints at a second step: "open settings" is quick, but "open settings and close
    // it" is balanced.
    if (containsAny(lowered, kConnectors)) return AgentEffort::balanced;
    return AgentEffort::quick;
}

void to_json(Json& json, AgentEffort effort) { json = std::string(toRaw(effort)); }

void from_json(const Json& json, AgentEffort& effort) {
    effort = json::asEnum<AgentEffort>(json, {}, agentEffortFromRaw);
}

}  // namespace tessal
