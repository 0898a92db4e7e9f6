#pragma once

// A whole (non-streamed) Chat Completions reply, decoded only.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "Platform/Json.h"
#include "TessalModelData/Compatible/TessalCompatibleMessage.h"

namespace tessal {

struct TessalCompatibleCompletionChoice {
    TessalCompatibleMessage message;
    std::optional<std::string> finishReason;

    bool operator==(const TessalCompatibleCompletionChoice&) const = default;
};

struct TessalCompatibleCompletion {
    static constexpr std::size_t maximumToolCalls = 4;

    std::vector<TessalCompatibleCompletionChoice> choices;  // required, may be empty

    // The first choice as an assistant transcript message. Throws
    // ModelProviderError::invalidResponse for a reply that is not a finished assistant
    // answer, DevelopmentAgentError::invalidTool for unusable or duplicate calls, and the
    // JSON decoding error of arguments that are not an object.
    DevelopmentMessage developmentMessage() const;

    bool operator==(const TessalCompatibleCompletion&) const = default;
};

// "choices" is required; each choice needs "message"; "finish_reason" is optional.
void from_json(const Json& json, TessalCompatibleCompletion& completion);
void from_json(const Json& json, TessalCompatibleCompletionChoice& choice);

}  // namespace tessal
