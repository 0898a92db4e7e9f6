#include "TessalModelData/Ollama/OllamaControlPlanningRequest.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Planning/ControlProposal.h"
#include "ModelDomain/Planning/TessalControlProposalLimits.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::size_t kHistoryBytes = 4096;
constexpr long long kKeyCharacters = 10;
constexpr long long kExplanationCharacters = 500;

Json property(std::vector<std::string> types) {
    Json value = Json::object();
    value["type"] = std::move(types);
    return value;
}

}  // namespace

Json ControlPlanningRequest::Message::toJson() const {
    Json message = Json::object();
    message["role"] = role;
    message["content"] = content;
    return message;
}

Json ControlPlanningRequest::Options::toJson() const {
    Json options = Json::object();
    options["num_ctx"] = numCtx;
    options["num_predict"] = numPredict;
    options["temperature"] = temperature;
    return options;
}

Json structuredMessagesJson(const std::vector<ControlPlanningRequest::Message>& messages) {
    Json list = Json::array();
    for (const auto& message : messages) list.push_back(message.toJson());
    return list;
}

Json ControlPlanningRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    body["messages"] = structuredMessagesJson(messages);
    if (think) body["think"] = tessal::toJson(*think);
    body["stream"] = stream;
    body["options"] = options.toJson();
    body["keep_alive"] = keepAlive;
    body["format"] = format;
    return body;
}

Json ControlProposalSchema::toJson() const {
    std::vector<std::string> kinds;
    for (auto kind : ControlProposal::allKinds()) kinds.emplace_back(toRaw(kind));

    Json properties = Json::object();
    Json kind = property({"string"});
    kind["enum"] = std::move(kinds);
    properties["kind"] = std::move(kind);
    Json application = property({"string"});
    application["maxLength"] = TessalControlProposalLimits::maximumApplicationIDUTF8Bytes;
    properties["applicationID"] = std::move(application);
    Json element = property({"integer", "null"});
    element["minimum"] = TessalControlProposalLimits::elementIDs.lowerBound;
    element["maximum"] = TessalControlProposalLimits::elementIDs.upperBound - 1;
    properties["elementID"] = std::move(element);
    Json typed = property({"string", "null"});
    typed["maxLength"] = TessalControlProposalLimits::maximumTypedTextCharacters;
    properties["text"] = std::move(typed);
    Json url = property({"string", "null"});
    url["maxLength"] = TessalControlProposalLimits::maximumURLUTF8Bytes;
    properties["url"] = std::move(url);
    Json key = property({"string", "null"});
    key["maxLength"] = kKeyCharacters;
    properties["key"] = std::move(key);
    Json seconds = property({"integer", "null"});
    seconds["minimum"] = TessalControlProposalLimits::waitSeconds.lowerBound;
    seconds["maximum"] = TessalControlProposalLimits::waitSeconds.upperBound;
    properties["seconds"] = std::move(seconds);
    Json explanation = property({"string"});
    explanation["maxLength"] = kExplanationCharacters;
    properties["explanation"] = std::move(explanation);

    Json schema = Json::object();
    schema["type"] = "object";
    schema["additionalProperties"] = false;
    schema["required"] =
        std::vector<std::string>{"kind", "applicationID", "elementID", "text", "url", "key", "seconds", "explanation"};
    schema["properties"] = std::move(properties);
    return schema;
}

std::string boundedControlHistory(std::string_view history) {
    std::string_view tail = history.size() > kHistoryBytes ? history.substr(history.size() - kHistoryBytes) : history;
    for (std::size_t dropped = 0; dropped <= 3 && dropped <= tail.size(); ++dropped) {
        std::string_view candidate = tail.substr(dropped);
        if (text::isValidUtf8(candidate)) return std::string(candidate);
    }
    return {};
}

}  // namespace tessal
