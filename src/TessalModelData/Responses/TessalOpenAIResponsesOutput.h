#pragma once

// A strict reading of a Responses answer's "output" items into one assistant
// development message, keeping the raw items so that the next request can replay
// them word for word.

#include <string>
#include <string_view>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"

namespace tessal {

struct TessalOpenAIResponsesOutput {
    // The continuation source this client writes and accepts.
    static constexpr std::string_view continuationSource = "openai.responses.v1";
    static constexpr std::size_t maximumOutputBytes = 2'097'152;
    static constexpr std::size_t maximumArgumentBytes = 64'000;
    static constexpr std::size_t maximumToolCalls = 4;

    // Role "assistant", the text of every message item (commentary included, joined with
    // nothing between) and the function calls (absent when none).
    DevelopmentMessage message;
    // The output items exactly as received, in order.
    DevelopmentJSONArray items;

    // Throws ModelProviderError::invalidResponse for an oversized, malformed or refused
    // output or one without an answer, DevelopmentAgentError::invalidTool for a malformed
    // call or more than four calls or a repeated call identifier, and DecodingError for
    // "arguments" that are not a JSON object.
    explicit TessalOpenAIResponsesOutput(DevelopmentJSONArray items);
    // The same reading for `message` alone, for a caller that keeps the items itself.
    static DevelopmentMessage readMessage(const DevelopmentJSONArray& items);

    // `message` with a continuation holding the items for `model`.
    DevelopmentMessage continuedMessage(const std::string& model) const;

    // 1 to 512 UTF-8 bytes without a Cc or Cf scalar.
    static bool validIdentifier(std::string_view identifier);
    // ^[a-zA-Z0-9_-]{1,64}$
    static bool validToolName(std::string_view name);

    static std::string messageText(const DevelopmentJSONObject& item);
    static DevelopmentToolCall functionCall(const DevelopmentJSONObject& item);
    static void validateReasoning(const DevelopmentJSONObject& item);
};

}  // namespace tessal
