#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/Json.h"

namespace tessal {

// How the local model sorted a typed request: a conversation, a task on the computer,
// or a question to put to the user first.
struct AssistantRoute {
    enum class Mode { conversation, computerTask, clarify };

    Mode mode = Mode::conversation;
    std::optional<std::string> goal;           // computerTask only
    std::optional<std::string> clarification;  // clarify only
    AgentEffort effort = AgentEffort::automatic;

    bool operator==(const AssistantRoute&) const = default;

    // The route to act on for the user's `request`; throws IntentRoutingError.
    // Never changes this route.
    AssistantRoute validated(std::string_view request) const;
};

std::string_view toRaw(AssistantRoute::Mode mode);
// Exactly "conversation", "computerTask" or "clarify".
std::optional<AssistantRoute::Mode> assistantRouteModeFromRaw(std::string_view raw);

// Decoding throws IntentRoutingError::invalidRoute for an unknown key (before reading
// any field) and DecodingError otherwise.
void to_json(Json& json, const AssistantRoute& route);
void from_json(const Json& json, AssistantRoute& route);

}  // namespace tessal
