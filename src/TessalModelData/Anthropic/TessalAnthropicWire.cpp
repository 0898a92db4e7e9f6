/*
 * Turns transcripts into the system and message arrays of a Messages request, and an answer's
 * content blocks back into one assistant message. Outbound, developmentInput walks the turns in
 * order, pairs tool calls with results and lets replayBlocks decide whether an assistant turn goes
 * back as stored; request then encodes the arrays. Inbound, developmentMessage judges the stop
 * reason, outputMessage checks the blocks, and a turn with both thinking and tool calls can get a
 * continuation. The digest stored there must come from the input and tools of the request that was
 * answered, because developmentInput later recomputes it before replaying the blocks.
 */
#include "TessalModelData/Anthropic/TessalAnthropicWire.h"

#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Crypto.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

using Object = DevelopmentJSONObject;
using Array = DevelopmentJSONArray;

// Reports a transcript that cannot be sent, such as a call without its result. Faulty tool calls
// in an answer go through invalidToolCall instead, which keeps the two directions apart.
[[noreturn]] void invalidExchange() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidToolExchange());
}
[[noreturn]] void incomplete() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::claudeIncompleteResponse());
}
[[noreturn]] void unsupportedContent() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::claudeUnsupportedContent());
}
[[noreturn]] void invalidToolCall() {
    throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeInvalidToolCall());
}

const DevelopmentJSONValue* member(const Object& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

const std::string* stringMember(const Object& object, const std::string& key) {
    const DevelopmentJSONValue* value = member(object, key);
    return value ? value->stringValue() : nullptr;
}

// Measures the compact JSON in bytes, so quotes, braces and escapes count toward the tool input
// limit; an empty object already costs two.
std::size_t encodedSize(const DevelopmentJSONValue& value) { return json::compactByteCount(Json(value)); }

DevelopmentJSONValue textBlock(const std::string& text) { return Object{{"type", "text"}, {"text", text}}; }

// Puts the text before the images and leaves out an empty text, so a turn with neither yields an
// empty array. Callers test for that to decide whether the turn is sent.
Array contentBlocks(const std::string& text, const std::optional<std::vector<TessalImageAttachment>>& images) {
    Array blocks;
    if (!text.empty()) blocks.push_back(textBlock(text));
    if (images) {
        for (const auto& image : *images) {
            blocks.push_back(Object{{"type", "image"},
                                    {"source", Object{{"type", "base64"},
                                                      {"media_type", image.mimeType},
                                                      {"data", json::base64Encode(image.data)}}}});
        }
    }
    return blocks;
}

DevelopmentJSONValue messageObject(const std::string& role, Array content) {
    return Object{{"role", role}, {"content", std::move(content)}};
}

// Holds an outgoing call to the same limits as toolCall does an incoming one, but blames the
// transcript when one is broken.
DevelopmentJSONValue toolUseBlock(const DevelopmentToolCall& call) {
    if (!call.id || !TessalAnthropicWire::validIdentifier(*call.id)) invalidExchange();
    if (!TessalAnthropicWire::validToolName(call.name())) invalidExchange();
    DevelopmentJSONValue input(call.arguments());
    if (encodedSize(input) > TessalAnthropicWire::maximumToolInputBytes) invalidExchange();
    return Object{{"type", "tool_use"}, {"id", *call.id}, {"name", call.name()}, {"input", std::move(input)}};
}

DevelopmentToolCall toolCall(const Object& block) {
    const std::string* id = stringMember(block, "id");
    const std::string* name = stringMember(block, "name");
    const DevelopmentJSONValue* input = member(block, "input");
    if (id == nullptr || !TessalAnthropicWire::validIdentifier(*id)) invalidToolCall();
    if (name == nullptr || !TessalAnthropicWire::validToolName(*name)) invalidToolCall();
    // A call without arguments still needs an empty object here; a missing input, null, an array
    // or a string is refused.
    if (input == nullptr || input->objectValue() == nullptr) invalidToolCall();
    if (encodedSize(*input) > TessalAnthropicWire::maximumToolInputBytes) invalidToolCall();
    return DevelopmentToolCall(*name, *input->objectValue(), *id);
}

// Joins text blocks without a separator, so "Hel" and "lo" become "Hello", and collects the calls
// in order. Thinking blocks are checked but leave no trace in the message. replayBlocks runs this
// over stored blocks too, so a change in how text is joined can make existing continuations fail
// its comparison.
DevelopmentMessage outputMessage(const Array& content) {
    std::string text;
    std::vector<DevelopmentToolCall> calls;
    std::set<std::string> identifiers;
    for (const auto& element : content) {
        const Object* block = element.objectValue();
        if (block == nullptr) incomplete();
        const std::string* type = stringMember(*block, "type");
        if (block->empty() || type == nullptr) unsupportedContent();
        if (*type == "text") {
            const std::string* piece = stringMember(*block, "text");
            if (piece == nullptr) incomplete();
            text += *piece;
        } else if (*type == "tool_use") {
            DevelopmentToolCall call = toolCall(*block);
            // The count is compared before the call is added, so with a maximum of 4 the fifth
            // call is refused. A repeated id would leave a later tool result matching two calls.
            if (!identifiers.insert(*call.id).second || calls.size() == TessalAnthropicWire::maximumToolCalls) {
                throw DevelopmentAgentError::invalidTool(TessalModelDataText::claudeInvalidToolIDs());
            }
            calls.push_back(std::move(call));
        } else if (*type == "thinking") {
            // The thinking text must be present but may be empty, while the signature must have
            // content.
            const std::string* signature = stringMember(*block, "signature");
            if (stringMember(*block, "thinking") == nullptr || signature == nullptr || signature->empty()) incomplete();
        } else if (*type == "redacted_thinking") {
            const std::string* data = stringMember(*block, "data");
            if (data == nullptr || data->empty()) incomplete();
        } else {
            unsupportedContent();
        }
    }
    // Trimming serves only this test: blanks around real text stay in the message. An answer made
    // of thinking alone also ends here.
    if (calls.empty() && text::trimmed(text).empty()) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeNoAnswerOrTool());
    }
    DevelopmentMessage message("assistant", std::move(text));
    if (!calls.empty()) message.toolCalls = std::move(calls);
    return message;
}

// Keeps all three keys even when their arrays are empty, unlike the request body, which drops
// empty system and tools. The model is not part of the digest; replayBlocks compares it
// separately.
Json digestObject(const TessalAnthropicInput& input, const Array& tools) {
    Json object = Json::object();
    object["system"] = Json(DevelopmentJSONValue(input.system));
    object["messages"] = Json(DevelopmentJSONValue(input.messages));
    object["tools"] = Json(DevelopmentJSONValue(tools));
    return object;
}

// The stored blocks of an assistant turn when they belong to this prefix, else the
// turn rebuilt from its text and calls.
Array replayBlocks(const DevelopmentMessage& message, const std::optional<std::string>& model,
                   const TessalAnthropicInput& input, const Array& tools) {
    // A continuation from another source or model is not an error: the turn is rebuilt from its
    // text and calls, without its thinking blocks.
    const auto& continuation = message.continuation;
    if (continuation && continuation->source == TessalAnthropicWire::continuationSource && model &&
        continuation->model == *model) {
        // Tested before parsing, so an oversized state is never decoded. developmentMessage
        // applies the same limit when it writes one.
        if (continuation->state.size() > TessalAnthropicWire::maximumContinuationBytes) invalidExchange();
        auto stored = json::decode<TessalAnthropicContinuation>(json::parse(continuation->state));
        // At this point input holds every system block but only the messages before this turn,
        // which is the prefix the digest covers. A changed system prompt, tool list or earlier
        // turn gives another digest, and control falls through to the rebuild below.
        if (stored.prefixDigest == TessalAnthropicWire::prefixDigest(input, tools)) {
            DevelopmentMessage replayed;
            try {
                replayed = outputMessage(stored.content);
            } catch (const Error&) {
                // outputMessage blames an answer, but these blocks come from the transcript, so
                // its errors are turned into an exchange error.
                invalidExchange();
            }
            // Makes an unset list and an empty one compare equal, since both mean that the turn
            // has no calls.
            auto calls = [](const std::optional<std::vector<DevelopmentToolCall>>& list) {
                return list && !list->empty() ? list : std::nullopt;
            };
            // Under a matching digest the stored blocks must say the same as the message. If its
            // text had been edited, replaying them would send words the transcript no longer
            // shows.
            if (replayed.content != message.content || calls(replayed.toolCalls) != calls(message.toolCalls)) {
                invalidExchange();
            }
            return stored.content;
        }
    }
    // The rebuilt turn has one text block followed by its calls, so an answer of text, call, text
    // goes back as the joined text and then the call.
    Array blocks;
    if (!message.content.empty()) blocks.push_back(textBlock(message.content));
    if (message.toolCalls) {
        for (const auto& call : *message.toolCalls) blocks.push_back(toolUseBlock(call));
    }
    return blocks;
}

bool hasImages(const DevelopmentMessage& message) { return message.images && !message.images->empty(); }
bool hasCalls(const DevelopmentMessage& message) { return message.toolCalls && !message.toolCalls->empty(); }

}  // namespace

void to_json(Json& json, const TessalAnthropicContinuation& continuation) {
    json = Json::object();
    // The digest is raw bytes, which a JSON string cannot hold directly, hence the base64.
    json["prefixDigest"] = json::base64Encode(continuation.prefixDigest);
    json["content"] = Json(DevelopmentJSONValue(continuation.content));
}

void from_json(const Json& json, TessalAnthropicContinuation& continuation) {
    json::requireObject(json);
    // Decodes into a local value, so a missing or malformed key leaves the caller's object
    // unchanged.
    TessalAnthropicContinuation decoded;
    decoded.prefixDigest = json::asBytes(json::requiredValue(json, "prefixDigest"), "prefixDigest");
    const Json& content = json::requireArray(json::requiredValue(json, "content"), "content");
    decoded.content = json::decodeArray<DevelopmentJSONValue>(content, "content");
    continuation = std::move(decoded);
}

bool TessalAnthropicWire::validIdentifier(std::string_view identifier) {
    // The limit counts bytes, so 256 two-byte characters just fit into 512. UTF-8 is checked
    // before the text is split into scalars.
    if (identifier.empty() || identifier.size() > maximumIdentifierBytes || !text::isValidUtf8(identifier))
        return false;
    for (char32_t scalar : text::scalars(identifier)) {
        if (text::isWhitespace(scalar) || text::isControl(scalar)) return false;
    }
    return true;
}

bool TessalAnthropicWire::validToolName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    // Bytes of a non-ASCII character match none of the ranges, so byte count and character count
    // agree for every accepted name.
    for (char c : name) {
        bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

TessalAnthropicInput TessalAnthropicWire::chatInput(const std::vector<ChatMessage>& messages,
                                                    const std::optional<std::string>& systemPrompt,
                                                    bool retainingEmptyUserTurns) {
    TessalImageAttachment::validate(messages);
    TessalAnthropicInput input;
    if (systemPrompt && !systemPrompt->empty()) input.system.push_back(textBlock(*systemPrompt));
    for (const auto& message : messages) {
        if (message.role == "system") {
            // System messages join the system array after the prompt, in transcript order,
            // wherever they stand among the other turns.
            if (!message.content.empty()) input.system.push_back(textBlock(message.content));
        } else if (message.role == "user" || message.role == "assistant") {
            Array blocks = contentBlocks(message.content, message.images);
            // An empty assistant turn is dropped in either mode; an empty user turn survives, with
            // an empty content array, only when the caller asks for it.
            if (!blocks.empty()) {
                input.messages.push_back(messageObject(message.role, std::move(blocks)));
            } else if (retainingEmptyUserTurns && message.role == "user") {
                input.messages.push_back(messageObject("user", {}));
            }
        } else {
            throw ModelProviderError::invalidResponse(TessalModelDataText::claudeUnsupportedRole());
        }
    }
    return input;
}

TessalAnthropicInput TessalAnthropicWire::developmentInput(const std::vector<DevelopmentMessage>& messages,
                                                           const std::optional<std::string>& model, const Array& tools,
                                                           bool retainingEmptyUserTurns) {
    TessalDevelopmentImageContext::validate(messages);
    TessalAnthropicInput input;
    // The system blocks are gathered in a pass of their own because replayBlocks digests
    // input.system. Collected along the way, a later system message would be missing from the
    // digest of an earlier turn although the request carries it.
    for (const auto& message : messages) {
        if (message.role == "system" && !message.content.empty()) input.system.push_back(textBlock(message.content));
    }
    // pending holds the call ids still waiting for a result, and used holds every call id so far,
    // so an id cannot return in a later turn. While pending is not empty, only tool messages are
    // accepted.
    std::set<std::string> pending;
    std::set<std::string> used;
    Array results;
    for (const auto& message : messages) {
        if (message.role == "system") {
            // The text was taken in the first pass; what is left is to refuse a system message
            // that splits calls from their results or carries images or calls.
            if (!pending.empty() || hasImages(message) || hasCalls(message)) invalidExchange();
        } else if (message.role == "user") {
            if (!pending.empty() || hasCalls(message)) invalidExchange();
            Array blocks = contentBlocks(message.content, message.images);
            if (!blocks.empty() || retainingEmptyUserTurns)
                input.messages.push_back(messageObject("user", std::move(blocks)));
        } else if (message.role == "assistant") {
            if (!pending.empty() || hasImages(message)) invalidExchange();
            if (message.toolCalls) {
                if (message.toolCalls->size() > maximumToolCalls) invalidExchange();
                for (const auto& call : *message.toolCalls) {
                    if (!call.id || !validIdentifier(*call.id) || !used.insert(*call.id).second) invalidExchange();
                    pending.insert(*call.id);
                }
            }
            // Must run before this turn is added to input.messages, since the digest covers only
            // what came before it.
            Array blocks = replayBlocks(message, model, input, tools);
            if (!blocks.empty()) input.messages.push_back(messageObject("assistant", std::move(blocks)));
        } else if (message.role == "tool") {
            // erase returns 0 both for an id that was never called and for one already answered,
            // so stray and duplicate results fail alike.
            if (!message.toolCallID || pending.erase(*message.toolCallID) == 0) invalidExchange();
            if (hasCalls(message) || hasImages(message)) invalidExchange();
            results.push_back(
                Object{{"type", "tool_result"}, {"tool_use_id", *message.toolCallID}, {"content", message.content}});
            // Results wait until the last open call is answered and then go out as one user
            // message. If calls a and b are answered as b, then a, nothing is added after b; after
            // a, one message carries both results in that order.
            if (pending.empty()) {
                input.messages.push_back(messageObject("user", std::move(results)));
                // A moved-from array has no specified content, so it is emptied before the next
                // exchange uses it.
                results.clear();
            }
        } else {
            invalidExchange();
        }
    }
    if (!pending.empty()) invalidExchange();
    return input;
}

DevelopmentJSONValue TessalAnthropicWire::tool(const DevelopmentToolDefinition& definition) {
    auto schema = json::decode<DevelopmentJSONValue>(Json(definition.function.parameters));
    return Object{{"name", definition.function.name},
                  {"description", definition.function.description},
                  {"input_schema", std::move(schema)}};
}

std::string TessalAnthropicWire::request(const std::string& model, const TessalAnthropicInput& input,
                                         const TessalAnthropicRequestOptions& options) {
    if (input.messages.empty())
        throw ModelProviderError::invalidSettings(TessalModelDataText::claudeMessagesRequired());
    Json body = Json::object();
    body["model"] = model;
    body["messages"] = Json(DevelopmentJSONValue(input.messages));
    if (!input.system.empty()) body["system"] = Json(DevelopmentJSONValue(input.system));
    if (!options.tools.empty()) body["tools"] = Json(DevelopmentJSONValue(options.tools));
    if (options.maxTokens) {
        body["max_tokens"] = *options.maxTokens;
        if (options.stream) body["stream"] = true;
    }
    std::string encoded = json::writeCompact(body);
    // The limit applies to the encoded body, so images count in base64, where 3 bytes take 4.
    if (encoded.size() > maximumRequestBytes) throw DevelopmentAgentError::contextBudget();
    return encoded;
}

std::string TessalAnthropicWire::prefixDigest(const TessalAnthropicInput& input, const Array& tools) {
    // Sorted keys make the digest depend on the content and not on the order in which an object's
    // keys were written.
    auto digest = crypto::sha256(json::writeCompactSorted(digestObject(input, tools)));
    return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

DevelopmentMessage TessalAnthropicWire::developmentMessage(const Array& content, const std::string& stopReason,
                                                           const std::optional<std::string>& model,
                                                           const std::optional<std::string>& prefixDigest) {
    // The stop reason is judged before the content, so a cut-off answer reports the limit it hit
    // and not a fault in an unfinished block.
    if (stopReason == "max_tokens") throw ModelProviderError::outputLimitReached();
    if (stopReason == "model_context_window_exceeded") throw DevelopmentAgentError::contextBudget();
    if (stopReason == "refusal")
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeDeclinedRequest());
    if (stopReason != "end_turn" && stopReason != "tool_use" && stopReason != "stop_sequence") incomplete();
    DevelopmentMessage message = outputMessage(content);
    bool calls = hasCalls(message);
    // Fails both ways: tool_use without a call, and end_turn or stop_sequence with one.
    if ((stopReason == "tool_use") != calls) incomplete();
    if (!calls || !model || !prefixDigest) return message;
    bool thinking = false;
    for (const auto& element : content) {
        // outputMessage has accepted every block, so each is an object with a string type and
        // neither pointer needs a test.
        const std::string* type = stringMember(*element.objectValue(), "type");
        if (*type == "thinking" || *type == "redacted_thinking") thinking = true;
    }
    if (!thinking) return message;
    std::string state = json::writeCompact(Json(TessalAnthropicContinuation{*prefixDigest, content}));
    if (state.size() > maximumContinuationBytes) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeContinuationTooLarge());
    }
    return message.replacingContinuation(
        TessalModelContinuation(std::string(continuationSource), *model, std::move(state)));
}

DevelopmentMessage TessalAnthropicWire::developmentMessage(std::string_view body,
                                                           const std::optional<std::string>& model,
                                                           const std::optional<std::string>& prefixDigest) {
    if (body.size() > maximumAnswerBytes) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::claudeResponseTooLarge());
    }
    auto answer = json::decode<DevelopmentJSONValue>(json::parse(body));
    const Object* object = answer.objectValue();
    if (object == nullptr) throw DecodingError("", "The answer is not a JSON object.");
    const std::string* role = stringMember(*object, "role");
    const DevelopmentJSONValue* content = member(*object, "content");
    const std::string* stopReason = stringMember(*object, "stop_reason");
    // A missing stop reason or one that is not a string fails here, before any block is looked at.
    if (role == nullptr || *role != "assistant" || content == nullptr || content->arrayValue() == nullptr ||
        stopReason == nullptr) {
        incomplete();
    }
    return developmentMessage(*content->arrayValue(), *stopReason, model, prefixDigest);
}

}  // namespace tessal
