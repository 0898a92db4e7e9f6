#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"

namespace tessal {

// A running or installed desktop application offered to the planner.
struct AgentApplication {
    std::string id;  // desktop-entry ID; the only name by which a proposal may target it
    std::string name;
    bool isRunning = false;

    bool operator==(const AgentApplication&) const = default;
};

void to_json(Json& json, const AgentApplication& application);
void from_json(const Json& json, AgentApplication& application);

}  // namespace tessal
