#include "ModelDomain/Providers/ModelProviderKind.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

std::string_view toRaw(ModelProviderKind kind) {
    switch (kind) {
        case ModelProviderKind::ollama: return "ollama";
        case ModelProviderKind::openAICompatible: return "openAICompatible";
        case ModelProviderKind::anthropic: return "anthropic";
    }
    return "ollama";
}

std::optional<ModelProviderKind> modelProviderKindFromRaw(std::string_view rawValue) {
    for (ModelProviderKind kind : allModelProviderKinds) {
        if (toRaw(kind) == rawValue) return kind;
    }
    return std::nullopt;
}

std::string_view displayName(ModelProviderKind kind) {
    switch (kind) {
        case ModelProviderKind::ollama: return "Ollama";
        case ModelProviderKind::openAICompatible: return "OpenAI-compatible";
        case ModelProviderKind::anthropic: return "Anthropic";
    }
    return "Ollama";
}

void to_json(Json& json, ModelProviderKind kind) { json = std::string(toRaw(kind)); }

ModelProviderKind decodeModelProviderKind(const Json& json, std::string_view path) {
    std::string raw = json::asString(json, path);
    if (auto kind = modelProviderKindFromRaw(raw)) return *kind;
    throw DecodingError(std::string(path), "Cannot initialize ModelProviderKind from invalid String value " + raw + ".");
}

void from_json(const Json& json, ModelProviderKind& kind) { kind = decodeModelProviderKind(json); }

}  // namespace tessal
