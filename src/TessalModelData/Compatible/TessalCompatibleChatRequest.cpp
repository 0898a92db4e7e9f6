/*
 * Builds the request body in one pass: the fixed keys first, then each optional key whose field is
 * set, with messages, tools and the tool choice encoded by their own types.
 */
#include "TessalModelData/Compatible/TessalCompatibleChatRequest.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const TessalCompatibleChatRequest& request) {
    json = Json::object();
    json["model"] = request.model;
    Json wireMessages = Json::array();
    for (const auto& message : request.messages) {
        wireMessages.push_back(message);
    }
    json["messages"] = std::move(wireMessages);
    json["stream"] = request.stream;
    json["max_tokens"] = request.maxTokens;
    // Presence is tested, not the value, so a temperature of 0 is still sent.
    if (request.temperature) {
        json["temperature"] = *request.temperature;
    }
    if (request.topP) {
        json["top_p"] = *request.topP;
    }
    if (request.tools) {
        Json wireTools = Json::array();
        for (const auto& tool : *request.tools) {
            wireTools.push_back(tool);
        }
        json["tools"] = std::move(wireTools);
    }
    if (request.toolChoice) {
        json["tool_choice"] = *request.toolChoice;
    }
    // A configuration with enabled false still writes {"thinking":{"type":"disabled"}}, but no
    // "reasoning_effort".
    if (request.deepSeek) {
        Json thinking = Json::object();
        thinking["type"] = request.deepSeek->enabled ? "enabled" : "disabled";
        json["thinking"] = std::move(thinking);
        if (request.deepSeek->enabled) {
            json["reasoning_effort"] = request.deepSeek->effort;
        }
    }
}

}  // namespace tessal
