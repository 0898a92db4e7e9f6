#pragma once

// The two pure steps that prepare a local development request: the tool-format
// instruction for models of the function XML grammar, and the context and output
// sizing of the request (one byte counted as one token).

#include <optional>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "TessalModelData/Ollama/OllamaDevelopmentWire.h"

namespace tessal {

// The context size assumed when neither the connection nor an override sets one.
inline constexpr long long kOllamaUnsetContextTokens = 32768;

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
