#pragma once

// How a conversation's older part is summarised and stood in for: the summarising
// model's system prompt, the check of the summary it returns, the bounded summary
// request, and the reference message that leads every later history.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "TessalCore/Conversation/TessalConversationCompaction.h"

namespace tessal {

namespace TessalConversationCompactionContext {

inline constexpr std::size_t maximumSummaryBytes = 6000;

// The system prompt of the summarising model (950 bytes, no final line feed).
std::string_view summarySystemPrompt();

// The summary trimmed; throws invalidSummary when nothing is left and summaryTooLarge
// when more than 6,000 bytes are.
std::string validatedSummary(std::string_view summary);

// A user message with the compaction's point as its id, wrapping the summary as
// untrusted reference material.
ChatMessage referenceMessage(const TessalConversationCompaction& compaction);

// The reference message followed by the messages after the compaction's point; the
// messages unchanged when there is no usable compaction.
std::vector<ChatMessage> inferenceMessages(const std::vector<ChatMessage>& messages,
                                           const std::optional<TessalConversationCompaction>& compaction);

// The summary request within `maximumBytes` (system prompt included); none when there is
// nothing left to summarise. Throws TessalConversationCompactionError.
std::optional<TessalConversationCompactionRequest> prepare(const TessalConversationCompactionInput& input,
                                                           std::int64_t maximumBytes);

}  // namespace TessalConversationCompactionContext

namespace TessalConversationCompactionBuilder {

std::optional<TessalConversationCompactionRequest> prepare(const TessalConversationCompactionInput& input,
                                                           std::int64_t maximumBytes);

}  // namespace TessalConversationCompactionBuilder

}  // namespace tessal
