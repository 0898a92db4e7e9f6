#include "TessalModelData/Compatible/TessalCompatibleChatRequest.h"

#include <nlohmann/json.hpp>

namespace tessal {

Json TessalCompatibleChatRequest::toJson() const {
    Json json = Json::object();
    json["model"] = model;
    Json wireMessages = Json::array();
    for (const auto& message : messages) {
        wireMessages.push_back(message);
    }
    json["messages"] = std::move(wireMessages);
    json["stream"] = stream;
    json["max_tokens"] = maxTokens;
    if (temperature) {
        json["temperature"] = *temperature;
    }
    if (topP) {
        json["top_p"] = *topP;
    }
    if (tools) {
        Json wireTools = Json::array();
        for (const auto& tool : *tools) {
            wireTools.push_back(tool);
        }
        json["tools"] = std::move(wireTools);
    }
    if (toolChoice) {
        json["tool_choice"] = *toolChoice;
    }
    if (deepSeek) {
        Json thinking = Json::object();
        thinking["type"] = deepSeek->enabled ? "enabled" : "disabled";
        json["thinking"] = std::move(thinking);
        if (deepSeek->enabled) {
            json["reasoning_effort"] = deepSeek->effort;
        }
    }
    return json;
}

void to_json(Json& json, const TessalCompatibleChatRequest& request) { json = request.toJson(); }

}  // namespace tessal
