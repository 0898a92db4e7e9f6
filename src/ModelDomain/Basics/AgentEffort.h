#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "ModelDomain/Basics/TessalDevelopmentEffortBudget.h"
#include "Platform/Json.h"

namespace tessal {

// How much work a request deserves: automatic or one of six fixed levels, coded as
// "auto", "quick", "balanced", "deep", "xhigh", "max" and "ultra".
enum class AgentEffort { automatic, quick, balanced, deep, extraHigh, maximum, ultra };

inline constexpr std::array<AgentEffort, 7> allAgentEfforts{
    AgentEffort::automatic, AgentEffort::quick,   AgentEffort::balanced, AgentEffort::deep,
    AgentEffort::extraHigh, AgentEffort::maximum, AgentEffort::ultra};

std::string_view toRaw(AgentEffort effort);
// Exact raw values only ("xhigh", never "extraHigh" or "XHIGH").
std::optional<AgentEffort> agentEffortFromRaw(std::string_view rawValue);

// The fixed budget of tool rounds and output tokens of a level.
TessalDevelopmentEffortBudget developmentBudget(AgentEffort effort);

// A fixed level for `automatic`, chosen from the request text and the number of earlier
// failed attempts; any fixed level is returned unchanged.
AgentEffort resolved(AgentEffort effort, std::string_view requestText, int failureCount);

void to_json(Json& json, AgentEffort effort);
void from_json(const Json& json, AgentEffort& effort);

}  // namespace tessal
