/*
 * Converts a provider kind to its stored text, its display name and JSON. Reading goes back
 * through toRaw, so both directions share one spelling.
 */
#include "ModelDomain/Providers/ModelProviderKind.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

// to_json writes these strings, so changing one makes JSON written with the old spelling fail to
// decode.
std::string_view toRaw(ModelProviderKind kind) {
    switch (kind) {
        case ModelProviderKind::ollama:
            return "ollama";
        case ModelProviderKind::openAICompatible:
            return "openAICompatible";
        case ModelProviderKind::anthropic:
            return "anthropic";
    }
    return "ollama";
}

// The match is exact: "ollama" is found, "Ollama" is not. A new kind must also be in
// allModelProviderKinds, or its text is written but cannot be read back.
std::optional<ModelProviderKind> modelProviderKindFromRaw(std::string_view rawValue) {
    for (ModelProviderKind kind : allModelProviderKinds) {
        if (toRaw(kind) == rawValue) return kind;
    }
    return std::nullopt;
}

std::string_view displayName(ModelProviderKind kind) {
    switch (kind) {
        case ModelProviderKind::ollama:
            return "Ollama";
        case ModelProviderKind::openAICompatible:
            return "OpenAI-compatible";
        case ModelProviderKind::anthropic:
            return "Anthropic";
    }
    return "Ollama";
}

void to_json(Json& json, ModelProviderKind kind) { json = std::string(toRaw(kind)); }

// Unknown text throws instead of falling back to a default, and kind keeps its previous value.
void from_json(const Json& json, ModelProviderKind& kind) {
    const std::string raw = json::asString(json);
    if (auto parsed = modelProviderKindFromRaw(raw)) {
        kind = *parsed;
        return;
    }
    throw DecodingError("", "Cannot initialize ModelProviderKind from invalid String value " + raw + ".");
}

}  // namespace tessal
