#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "ModelDomain/Development/DevelopmentExchange.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "ModelDomain/Development/TessalDevelopmentContextBudget.h"

// Fits a development transcript into a request's context window and byte budget by
// dropping whole older exchanges. Every measure is a byte count of compact JSON, charged
// against the context at the budget's bytes per token.
namespace tessal::TessalDevelopmentRequestBudget {

// Tokens reserved for the request's fixed overhead.
inline constexpr long long requestOverheadTokens = 2048;

using MessageMeasure = std::function<std::size_t(const std::vector<DevelopmentMessage>&)>;
using ToolMeasure = std::function<std::size_t()>;

// The byte length of the messages as one compact JSON array.
std::size_t encodedMessageBytes(const std::vector<DevelopmentMessage>& messages);

// The transcript divided into exchanges: an assistant message with the tool results
// that follow it, or one single message of another kind.
std::vector<DevelopmentExchange> exchanges(const std::vector<DevelopmentMessage>& messages);

// The transcript with the oldest droppable exchanges left out until it fits both the
// byte limit and the context left after tools, output and overhead (each image charged
// 4096). The newest assistant exchange and the newest screenshot observation exchange
// are never dropped, nor any other kind of exchange. Throws
// DevelopmentAgentError::contextBudget when it cannot fit, TessalImageAttachmentError
// for invalid images, and passes on failures of the measures.
std::vector<DevelopmentMessage> messages(const std::vector<DevelopmentMessage>& messages,
                                         const TessalDevelopmentContextBudget& budget,
                                         const ToolMeasure& measureToolBytes,
                                         const MessageMeasure& encodedMessageBytes = {});
// The same, measuring the tool definitions as their compact JSON array.
std::vector<DevelopmentMessage> messages(const std::vector<DevelopmentMessage>& messages,
                                         const std::vector<DevelopmentToolDefinition>& tools,
                                         const TessalDevelopmentContextBudget& budget,
                                         const MessageMeasure& encodedMessageBytes = {});
// Fits the byte limit only.
std::vector<DevelopmentMessage> byteBoundedMessages(const std::vector<DevelopmentMessage>& messages,
                                                    std::size_t maximumMessageBytes,
                                                    const MessageMeasure& encodedMessageBytes = {});

// Every completed tool exchange (an assistant message with n calls followed by exactly
// the n results that answer them) replaced by its compact summary.
std::vector<DevelopmentMessage> compactingCompletedExchanges(const std::vector<DevelopmentMessage>& messages);

}  // namespace tessal::TessalDevelopmentRequestBudget
