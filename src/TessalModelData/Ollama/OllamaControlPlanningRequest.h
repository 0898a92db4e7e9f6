#pragma once

// The body of a desktop-action proposal request and the JSON schema of one proposal,
// which the agent planner sends as well. Messages and options have the shape every
// structured local request shares.

#include <nlohmann/json.hpp>  // the answer schema is held by value
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Json.h"
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

namespace tessal {

struct ControlPlanningRequest {
    // One message of a structured request: "role" and "content", both always written.
    struct Message {
        std::string role;
        std::string content;

        Json toJson() const;
        bool operator==(const Message&) const = default;
    };
    // "num_ctx", "num_predict" and "temperature", all integers.
    struct Options {
        long long numCtx = 0;
        long long numPredict = 0;
        long long temperature = 0;

        Json toJson() const;
    };

    std::string model;
    std::vector<Message> messages;
    std::optional<TessalOllamaThinkingValue> think;
    bool stream = false;
    Options options;
    std::string keepAlive = "5m";
    Json format;  // the answer schema

    Json toJson() const;
};

// The messages as the "messages" array.
Json structuredMessagesJson(const std::vector<ControlPlanningRequest::Message>& messages);

// The schema of one ControlProposal: every property's "type" an array, all eight
// properties required, no other properties allowed.
struct ControlProposalSchema {
    Json toJson() const;
};

// The tail of a task history put into a proposal prompt: the last 4,096 bytes, less up
// to three leading bytes of a split character; empty when no cut is valid UTF-8.
std::string boundedControlHistory(std::string_view history);

}  // namespace tessal
