#pragma once

// The body of a request-routing classification and the schema of its answer.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "TessalModelData/Ollama/OllamaControlPlanningRequest.h"
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

namespace tessal {

// The schema of an AssistantRoute: "mode" and "effort" from their raw values, "goal"
// and "clarification" string-or-null with their length limits, all four required.
struct AssistantRouteSchema {
    Json toJson() const;
};

struct IntentRoutingRequest {
    using Options = ControlPlanningRequest::Options;

    std::string model;
    std::vector<ControlPlanningRequest::Message> messages;
    std::optional<TessalOllamaThinkingValue> think;
    Options options;
    bool stream = false;
    std::string keepAlive = "5m";

    // "format" is always AssistantRouteSchema.
    Json toJson() const;
};

// What the one or two classifications of a routing share: the trimmed message, the two
// prompt messages and the context to ask for.
struct TessalOllamaIntentClassification {
    std::string text;
    std::vector<ControlPlanningRequest::Message> messages;
    long long contextTokens = 0;
};

}  // namespace tessal
