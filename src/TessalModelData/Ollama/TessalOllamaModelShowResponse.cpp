#include "TessalModelData/Ollama/TessalOllamaModelShowResponse.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/Text.h"

namespace tessal {

Json TessalOllamaModelShowRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    body["verbose"] = verbose;
    return body;
}

bool TessalOllamaModelShowResponse::isRemote() const {
    return (remoteModel && !remoteModel->empty()) || (remoteHost && !remoteHost->empty());
}

std::optional<int> TessalOllamaModelShowResponse::maximumContextTokens() const {
    if (!modelInfo) return std::nullopt;
    std::optional<int> smallest;
    for (const auto& [key, value] : *modelInfo) {
        if (!text::endsWith(key, ".context_length")) continue;
        auto number = value.numberValue();
        if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number <= 0 ||
            *number > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
            continue;
        }
        int tokens = static_cast<int>(*number);
        if (!smallest || tokens < *smallest) smallest = tokens;
    }
    return smallest;
}

TessalOllamaModelShowResponse TessalOllamaModelShowResponse::decode(std::string_view body) {
    Json root = json::parse(body);
    json::requireObject(root);
    TessalOllamaModelShowResponse response;
    if (const Json* capabilities = json::optionalValue(root, "capabilities")) {
        json::requireArray(*capabilities, "capabilities");
        std::vector<std::string> words;
        for (std::size_t i = 0; i < capabilities->size(); ++i) {
            words.push_back(json::asString((*capabilities)[i], json::indexPath("capabilities", i)));
        }
        response.capabilities = std::move(words);
    }
    if (const Json* thinking = json::optionalValue(root, "thinking")) {
        json::requireObject(*thinking, "thinking");
        Thinking decoded;
        if (const Json* values = json::optionalValue(*thinking, "values")) {
            json::requireArray(*values, "thinking.values");
            std::vector<ThinkingValue> list;
            for (std::size_t i = 0; i < values->size(); ++i) {
                const Json& element = (*values)[i];
                if (element.is_boolean()) {
                    list.push_back(ThinkingValue::boolean(element.get<bool>()));
                } else {
                    list.push_back(
                        ThinkingValue::level(json::asString(element, json::indexPath("thinking.values", i))));
                }
            }
            decoded.values = std::move(list);
        }
        response.thinking = std::move(decoded);
    }
    response.remoteModel = json::optionalString(root, "remote_model");
    response.remoteHost = json::optionalString(root, "remote_host");
    if (const Json* info = json::optionalValue(root, "model_info")) {
        json::requireObject(*info, "model_info");
        response.modelInfo = info->get<DevelopmentJSONObject>();
    }
    return response;
}

}  // namespace tessal
