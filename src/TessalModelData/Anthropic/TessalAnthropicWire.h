#pragma once

// Translation between the provider-neutral transcripts and Anthropic's Messages JSON:
// system blocks and message objects of a request, tools, the encoded body, the prefix
// digest that ties a replayed turn to its request, and an answer's content blocks back
// to one assistant message. Pure functions; every failure throws and produces nothing.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "Platform/Json.h"

namespace tessal {

// The two arrays of one request.
struct TessalAnthropicInput {
    DevelopmentJSONArray system;    // text blocks of the system prompt
    DevelopmentJSONArray messages;  // {"role","content":[blocks]}

    bool operator==(const TessalAnthropicInput&) const = default;
};

// What differs between request kinds.
struct TessalAnthropicRequestOptions {
    std::optional<std::int64_t> maxTokens;  // absent for a token count
    bool stream = false;                    // honoured only with maxTokens
    DevelopmentJSONArray tools;
};

// The replay state of one assistant turn: the digest of the request prefix that
// produced it and its content blocks exactly as the service returned them.
struct TessalAnthropicContinuation {
    std::string prefixDigest;  // 32 bytes
    DevelopmentJSONArray content;

    bool operator==(const TessalAnthropicContinuation&) const = default;
};

// {"prefixDigest": base64, "content": [...]}; both required when read, other keys ignored.
void to_json(Json& json, const TessalAnthropicContinuation& continuation);
void from_json(const Json& json, TessalAnthropicContinuation& continuation);

struct TessalAnthropicWire {
    static constexpr std::string_view continuationSource = "anthropic.messages.v1";
    static constexpr std::size_t maximumIdentifierBytes = 512;
    static constexpr std::size_t maximumToolInputBytes = 64'000;
    static constexpr std::size_t maximumToolCalls = 4;
    static constexpr std::size_t maximumRequestBytes = 25'165'824;
    static constexpr std::size_t maximumAnswerBytes = 2'097'152;
    static constexpr std::size_t maximumContinuationBytes = 2'097'152;

    // 1 to 512 UTF-8 bytes, no Unicode white space, line break or control scalar.
    static bool validIdentifier(std::string_view identifier);
    // 1 to 64 characters of ASCII letters, digits, "_" and "-".
    static bool validToolName(std::string_view name);

    // A chat transcript. Throws the image errors, and invalidResponse
    // (claudeUnsupportedRole) for a role other than system, user and assistant.
    static TessalAnthropicInput chatInput(const std::vector<ChatMessage>& messages,
                                          const std::optional<std::string>& systemPrompt, bool retainingEmptyUserTurns);
    // A development transcript with its calls and results paired; an assistant turn
    // with a continuation of this model and the same prefix is sent back as stored.
    // Throws the image errors, the decoder's error of a stored continuation, and
    // invalidResponse (claudeInvalidToolExchange) for any broken exchange.
    static TessalAnthropicInput developmentInput(const std::vector<DevelopmentMessage>& messages,
                                                 const std::optional<std::string>& model,
                                                 const DevelopmentJSONArray& tools, bool retainingEmptyUserTurns);
    // {"name","description","input_schema"}.
    static DevelopmentJSONValue tool(const DevelopmentToolDefinition& definition);
    // The encoded body. Throws invalidSettings (claudeMessagesRequired) without
    // messages and DevelopmentAgentError::contextBudget above 24 MiB.
    static std::string request(const std::string& model, const TessalAnthropicInput& input,
                               const TessalAnthropicRequestOptions& options);
    // SHA-256 of the compact, key-sorted JSON of {"system","messages","tools"}.
    static std::string prefixDigest(const TessalAnthropicInput& input, const DevelopmentJSONArray& tools);

    // One assistant message from an answer's content and stop reason, with a
    // continuation when it has tool calls and thinking and a model and digest are given.
    static DevelopmentMessage developmentMessage(const DevelopmentJSONArray& content, const std::string& stopReason,
                                                 const std::optional<std::string>& model,
                                                 const std::optional<std::string>& prefixDigest);
    // The same from a whole non-streamed answer body.
    static DevelopmentMessage developmentMessage(std::string_view body, const std::optional<std::string>& model,
                                                 const std::optional<std::string>& prefixDigest);
};

}  // namespace tessal
