#include "TessalModelData/Ollama/OllamaStructuredOutput.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

constexpr std::string_view kFallbackInstruction =
    "\n\nReturn exactly ONE JSON object matching the JSON schema below. Return JSON only: no Markdown fences, "
    "commentary, tool markup, or additional fields. This is proposal/classification data only; no action has "
    "executed. Preserve the original goal, supplied evidence, and all original permission and target restrictions. "
    "Use null for unused nullable fields.\nJSON schema: ";

constexpr std::int64_t kRequestOverhead = 2048;

bool hasOnlyStringValues(const Json& message) {
    if (!message.is_object()) return false;
    for (const auto& item : message.items()) {
        if (!item.value().is_string()) return false;
    }
    return true;
}

}  // namespace

ControlPlanningResponse ControlPlanningResponse::decode(std::string_view body) {
    Json root = json::parse(body);
    json::requireObject(root);
    ControlPlanningResponse reply;
    if (const Json* message = json::optionalValue(root, "message")) {
        json::requireObject(*message, "message");
        reply.message = Message{json::requiredString(*message, "content", "message")};
    }
    reply.done = json::optionalBool(root, "done");
    reply.error = json::optionalString(root, "error");
    return reply;
}

std::string readStructuredReply(std::string_view data, std::size_t contentLimit, bool configuredConnection) {
    ControlPlanningResponse reply = ControlPlanningResponse::decode(data);
    if (reply.error) {
        if (configuredConnection)
            throw ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError());
        throw LocalAIError::invalidResponse(*reply.error);
    }
    if (reply.done != true || !reply.message || reply.message->content.size() > contentLimit) {
        throw LocalAIError::incompleteStream();
    }
    return std::move(reply.message->content);
}

std::optional<std::string> structuredOutputFallbackBody(std::string_view sentBody) {
    Json body = json::parse(sentBody);
    if (!body.is_object()) return std::nullopt;
    auto format = body.find("format");
    if (format == body.end()) return std::nullopt;
    Json schema = *format;
    body.erase("format");

    auto messages = body.find("messages");
    if (messages == body.end() || !messages->is_array() || messages->empty()) return std::nullopt;
    Json* system = nullptr;
    for (auto& message : *messages) {
        if (!hasOnlyStringValues(message)) return std::nullopt;
    }
    for (auto& message : *messages) {
        auto role = message.find("role");
        if (role != message.end() && *role == "system") {
            system = &message;
            break;
        }
    }
    if (system == nullptr) return std::nullopt;
    auto options = body.find("options");
    if (options == body.end() || !options->is_object()) return std::nullopt;
    auto numCtx = options->find("num_ctx");
    auto numPredict = options->find("num_predict");
    if (numCtx == options->end() || !numCtx->is_number_integer() || numPredict == options->end() ||
        !numPredict->is_number_integer()) {
        return std::nullopt;
    }

    auto existing = system->find("content");
    std::string content = existing != system->end() ? existing->get<std::string>() : std::string();
    content += kFallbackInstruction;
    content += json::writeCompactSorted(schema);
    (*system)["content"] = std::move(content);

    // Saturating, so that no integer the body holds can overflow the sum.
    auto number = [](const Json& value) -> std::int64_t {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return INT64_MAX;
        return value.get<std::int64_t>();
    };
    std::int64_t fixed = static_cast<std::int64_t>(json::compactByteCount(*messages)) + kRequestOverhead;
    std::int64_t output = number(*numPredict);
    if (output > INT64_MAX - fixed || number(*numCtx) < fixed + output) {
        throw LocalAIError::invalidResponse(TessalModelDataText::ollamaStructuredFallbackTooLarge());
    }
    return json::writeCompact(body);
}

}  // namespace tessal
