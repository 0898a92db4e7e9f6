/*
 * Walks the transcript once and turns each message into Responses input items, while two sets of
 * call identifiers track which tool calls were ever made and which still wait for a result. An
 * assistant turn goes out either as the items kept in its continuation or, when that belongs to
 * another source or model or is absent, as text and function calls rebuilt from the message.
 * System and user turns go through the same encoder as ordinary chat. scopedMessages is the
 * lenient side: it drops foreign continuations and refuses nothing.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesReplay.h"

#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesOutput.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesWire.h"

namespace tessal {
namespace {

[[noreturn]] void invalidExchange() {
    throw ModelProviderError::invalidResponse(TessalModelDataText::invalidNativeToolExchange());
}

bool hasToolCalls(const DevelopmentMessage& message) { return message.toolCalls && !message.toolCalls->empty(); }

// Both parts have to match: a continuation from this client but for another model counts as
// foreign, so its items are not replayed after a change of model.
bool ownContinuation(const DevelopmentMessage& message, const std::string& model) {
    return message.continuation && message.continuation->source == TessalOpenAIResponsesOutput::continuationSource &&
           message.continuation->model == model;
}

}  // namespace

std::vector<DevelopmentMessage> TessalOpenAIResponsesReplay::scopedMessages(
    const std::vector<DevelopmentMessage>& messages, const std::string& model) {
    std::vector<DevelopmentMessage> scoped;
    scoped.reserve(messages.size());
    for (const DevelopmentMessage& message : messages) {
        // Only assistant messages are stripped. A continuation on a message of another role stays
        // in place, and input() then refuses it.
        if (message.role == "assistant" && message.continuation && !ownContinuation(message, model)) {
            scoped.push_back(message.discardingContinuation());
        } else {
            scoped.push_back(message);
        }
    }
    return scoped;
}

std::optional<DevelopmentJSONArray> TessalOpenAIResponsesReplay::continuedItems(const DevelopmentMessage& message,
                                                                                const std::string& model) {
    if (!ownContinuation(message, model)) return std::nullopt;
    const std::string& state = message.continuation->state;
    // The size is tested before parsing, so an oversized state never reaches the JSON parser.
    if (state.size() > TessalModelContinuation::maximumStateBytes) invalidExchange();
    DevelopmentJSONValue decoded = json::parse(state).get<DevelopmentJSONValue>();
    if (decoded.arrayValue() == nullptr) throw DecodingError("", "An array is required.");
    TessalOpenAIResponsesOutput output(*decoded.arrayValue());
    // An absent call list and an empty one count as equal, because both sides fall back to this
    // empty list.
    const std::vector<DevelopmentToolCall> none;
    const auto& rebuiltCalls = output.message.toolCalls ? *output.message.toolCalls : none;
    const auto& transcriptCalls = message.toolCalls ? *message.toolCalls : none;
    // The kept items replace the message in the request, so both must say the same thing. If the
    // items decode to "yes" but the message now reads "no", the exchange is refused instead of
    // sending text the transcript no longer shows.
    if (output.message.role != message.role || output.message.content != message.content ||
        rebuiltCalls != transcriptCalls || message.toolName || message.toolCallID) {
        invalidExchange();
    }
    return std::move(output.items);
}

DevelopmentJSONValue TessalOpenAIResponsesReplay::functionItem(const DevelopmentToolCall& call) {
    if (!call.id || !TessalOpenAIResponsesOutput::validIdentifier(*call.id) ||
        !TessalOpenAIResponsesOutput::validToolName(call.name())) {
        invalidExchange();
    }
    std::string arguments = json::writeCompact(Json(call.arguments()));
    // The limit applies to the compact text before it is escaped as a string in the request body,
    // where each quote takes one more byte.
    if (arguments.size() > TessalOpenAIResponsesOutput::maximumArgumentBytes) invalidExchange();
    return DevelopmentJSONObject{
        {"type", "function_call"}, {"call_id", *call.id}, {"name", call.name()}, {"arguments", std::move(arguments)}};
}

DevelopmentJSONArray TessalOpenAIResponsesReplay::input(const std::vector<DevelopmentMessage>& messages,
                                                        const std::string& model) {
    TessalDevelopmentImageContext::validate(messages);
    // `seen` only grows, so an identifier cannot be used again even after its call was answered.
    // `pending` shrinks with each result. After calls a and b, the results may come as b, then a,
    // but a user turn after b alone is refused because a is still pending.
    std::set<std::string> seen;
    std::set<std::string> pending;
    DevelopmentJSONArray items;
    for (const DevelopmentMessage& message : messages) {
        if (message.role == "system" || message.role == "user") {
            if (!pending.empty() || hasToolCalls(message) || message.continuation) invalidExchange();
            ChatMessage chat = ChatMessage::make(message.role, message.content,
                                                 message.images.value_or(std::vector<TessalImageAttachment>{}));
            // No separate system prompt is passed, since a system turn is itself a message here.
            DevelopmentJSONArray encoded = TessalOpenAIResponsesWire::chatInput({chat}, std::nullopt);
            items.insert(items.end(), encoded.begin(), encoded.end());
        } else if (message.role == "assistant") {
            if (!pending.empty()) invalidExchange();
            const std::vector<DevelopmentToolCall> calls =
                message.toolCalls.value_or(std::vector<DevelopmentToolCall>{});
            if (calls.size() > TessalOpenAIResponsesOutput::maximumToolCalls) invalidExchange();
            // Identifiers are registered before the choice between kept and rebuilt items, so
            // later tool results are matched the same way in both cases.
            for (const DevelopmentToolCall& call : calls) {
                if (!call.id || !TessalOpenAIResponsesOutput::validIdentifier(*call.id) || seen.count(*call.id) != 0) {
                    invalidExchange();
                }
                seen.insert(*call.id);
                pending.insert(*call.id);
            }
            // Kept items already hold the turn's text and calls; going on to the code below would
            // send both twice.
            if (auto kept = continuedItems(message, model)) {
                items.insert(items.end(), kept->begin(), kept->end());
                continue;
            }
            // Empty text gives no item, so an assistant turn with neither text nor calls leaves
            // nothing in the input.
            if (!message.content.empty()) {
                items.emplace_back(DevelopmentJSONObject{{"role", "assistant"}, {"content", message.content}});
            }
            for (const DevelopmentToolCall& call : calls) items.push_back(functionItem(call));
        } else if (message.role == "tool") {
            // The erase both looks up and settles the call: a result without a call, or a second
            // result for the same call, removes nothing and is refused.
            if (!message.toolCallID || pending.erase(*message.toolCallID) == 0 || hasToolCalls(message) ||
                message.continuation) {
                invalidExchange();
            }
            items.emplace_back(DevelopmentJSONObject{
                {"type", "function_call_output"}, {"call_id", *message.toolCallID}, {"output", message.content}});
        } else {
            invalidExchange();
        }
    }
    // A transcript may not end with calls that have no result.
    if (!pending.empty()) invalidExchange();
    return items;
}

}  // namespace tessal
