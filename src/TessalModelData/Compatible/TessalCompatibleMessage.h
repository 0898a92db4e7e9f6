#pragma once

// One conversation message on the Chat Completions wire.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "Platform/Json.h"
#include "TessalModelData/Compatible/TessalCompatibleToolCall.h"

namespace tessal {

class TessalDeepSeekReplayScope;

struct TessalCompatibleMessage {
    std::string role;  // "system", "user", "assistant" or "tool"
    std::optional<std::string> content;
    std::optional<std::vector<TessalCompatibleToolCall>> toolCalls;
    std::optional<std::string> toolCallID;  // on a "tool" message: the call it answers
    // Travel inside "content" as image parts; never read back.
    std::optional<std::vector<TessalImageAttachment>> images;
    // Reasoning replayed to a DeepSeek server, or read from a reply.
    std::optional<std::string> reasoningContent;

    TessalCompatibleMessage() = default;
    // The wire message of a transcript message. `scope` (may be null) supplies the replayed
    // reasoning. Throws DevelopmentAgentError::invalidTool for a tool call without a usable
    // identifier or a "tool" message without its call identifier; the replay's failures
    // pass through.
    TessalCompatibleMessage(const DevelopmentMessage& message, const TessalDeepSeekReplayScope* scope);

    bool operator==(const TessalCompatibleMessage&) const = default;
};

// Writes "role", "content" (a part array when there are images), "tool_calls",
// "tool_call_id", "reasoning_content". Reading takes "content" only as a string; null
// reads as absent; unknown keys are ignored.
void to_json(Json& json, const TessalCompatibleMessage& message);
void from_json(const Json& json, TessalCompatibleMessage& message);

}  // namespace tessal
