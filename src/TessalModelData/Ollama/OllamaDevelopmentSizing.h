#pragma once

// The two pure steps that prepare a local development request: the tool-format
// instruction for models of the function XML grammar, and the context and output
// sizing of the request (two bytes of text counted as one token).

#include <optional>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "Platform/Json.h"
#include "TessalModelData/Ollama/OllamaDevelopmentWire.h"

namespace tessal {

// The context size assumed when neither the connection nor an override sets one.
inline constexpr long long kOllamaUnsetContextTokens = 32768;

// Bytes of compact JSON text charged as one token of a local model's context. The
// tokenizers of the models the engine runs put three to four bytes of English, code or
// JSON into a token and about two of Cyrillic text; charging every byte as a token left
// an agent run with all its tools no room for a screenshot at the default context.
inline constexpr long long kOllamaBytesPerToken = 2;

// The tokens charged for a byte count of text.
inline constexpr long long ollamaTokensForBytes(long long bytes) {
    return (bytes + kOllamaBytesPerToken - 1) / kOllamaBytesPerToken;
}

// The tokens charged for the messages (each image as 4096) and the tool schemas.
long long developmentPromptTokens(const std::vector<DevelopmentMessage>& messages, const Json& toolsJson);

// The token values the sizing starts from.
struct TessalOllamaDevelopmentTokenLimits {
    long long requestedContextTokens = 0;    // what the model's context rule gave
    std::optional<long long> contextTokens;  // an override, else the connection's setting
    std::optional<long long> outputTokens;   // the connection's output setting
};

// The instruction appended to the first system message (or made the first message)
// for models whose tool calls use the function XML grammar; other models' messages come
// back unchanged. Applying it twice changes nothing.
std::vector<DevelopmentMessage> developmentMessagesWithToolProtocol(const std::vector<DevelopmentMessage>& messages,
                                                                    std::string_view model);

// "num_ctx" and "num_predict" for the messages and tools; temperature 0.1, no top-p.
// Throws DevelopmentAgentError::contextBudget when fewer than 512 output tokens remain.
DevelopmentStepRequest::Options developmentRequestOptions(const std::vector<DevelopmentMessage>& messages,
                                                          const std::vector<DevelopmentToolDefinition>& tools,
                                                          AgentEffort effort,
                                                          const TessalOllamaDevelopmentTokenLimits& limits);

// The default output maximum of an effort (4096 for automatic ... 12288 for ultra).
long long developmentDefaultOutputTokens(AgentEffort effort);

}  // namespace tessal
