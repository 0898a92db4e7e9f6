#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

// The kind of model server a connection reaches.
enum class ModelProviderKind { ollama, openAICompatible, anthropic };

inline constexpr std::array<ModelProviderKind, 3> allModelProviderKinds{
    ModelProviderKind::ollama, ModelProviderKind::openAICompatible, ModelProviderKind::anthropic};

// "ollama", "openAICompatible", "anthropic" (also the kind's identifier).
std::string_view toRaw(ModelProviderKind kind);
std::optional<ModelProviderKind> modelProviderKindFromRaw(std::string_view rawValue);
// "Ollama", "OpenAI-compatible", "Anthropic".
std::string_view displayName(ModelProviderKind kind);

// JSON: the raw value; any other string fails with DecodingError.
void to_json(Json& json, ModelProviderKind kind);
void from_json(const Json& json, ModelProviderKind& kind);

}  // namespace tessal
