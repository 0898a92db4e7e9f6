#pragma once

// The request side of the OpenAI Responses interface: request and token-count bodies,
// chat messages as input items, tools, and the output-token room every request gets.
// Pure functions; nothing here touches the network.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/Json.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesOptions.h"

namespace tessal {

struct TessalOpenAIResponsesWire {
    // Largest body, and largest measured input token count, any request may carry.
    static constexpr std::int64_t maximumRequestBytes = 25'165'824;
    static constexpr std::int64_t maximumInputTokens = 25'165'824;
    // Tokens kept free for the request's own overhead.
    static constexpr std::int64_t overheadTokens = 2'048;
    // The least output a request that offers tools may ask for.
    static constexpr std::int64_t minimumToolOutputTokens = 512;
    // What one image counts for in the size estimate.
    static constexpr std::size_t estimatedImageCharacters = 4'096;

    // The body of a "responses" request as compact JSON. Throws
    // DevelopmentAgentError::contextBudget when the output room is too small or the body
    // too large, and ModelProviderError::invalidResponse (invalid input token count) for
    // a measured count outside 0 ... 25,165,824.
    static std::string request(const std::string& model, const DevelopmentJSONArray& input,
                               const ModelSettings& settings, const TessalOpenAIResponsesOptions& options);
    // The body of an "input_tokens" request: model, input, and tools, tool choice and
    // reasoning as the request would carry them.
    static std::string inputTokenCountRequest(const std::string& model, const DevelopmentJSONArray& input,
                                              const TessalOpenAIResponsesOptions& options);
    // A system item for a non-blank prompt (sent untrimmed), then one item per message:
    // plain text content, or an "input_text" part followed by one "input_image" part per
    // image. Throws the image validation failure, or invalidResponse (unsupported
    // message role) for a role other than "system", "user" and "assistant".
    static DevelopmentJSONArray chatInput(const std::vector<ChatMessage>& messages,
                                          const std::optional<std::string>& systemPrompt);
    // {"type":"function","name","description","parameters","strict":false}.
    static Json tool(const DevelopmentToolDefinition& definition);
    // The items with every "input_image" part's "image_url" replaced by 4,096 "x", so
    // that each image counts the same in the size estimate.
    static DevelopmentJSONArray budgetInput(const DevelopmentJSONArray& input);
    // The context window of a request: the settings' own, else the family's default.
    static std::int64_t contextTokens(const std::string& model, const ModelSettings& settings);
};

}  // namespace tessal
