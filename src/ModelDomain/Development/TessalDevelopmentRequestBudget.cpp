/*
 * Trims a development transcript until it fits a request: it splits the messages into exchanges,
 * measures the whole and erases the oldest removable exchange, round after round. The public
 * trimming functions validate the images first and then share the loop in boundedMessages,
 * differing in whether a token limit applies besides the byte limit. compactingCompletedExchanges
 * is a separate pass that shortens finished tool exchanges instead of dropping them, and the
 * trimming functions do not call it. The order of the surviving messages never changes.
 */
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"

namespace tessal::TessalDevelopmentRequestBudget {
namespace {

// Looking at the first message is enough, because exchanges() puts an assistant message first and
// lets only tool results follow it.
bool isAssistantExchange(const DevelopmentExchange& exchange) {
    return !exchange.messages.empty() && exchange.messages.front().role == "assistant";
}

// The empty case is refused up front, since the loop would otherwise accept it. An ordinary user
// message has no imageObservation, so it counts as neither kind and boundedMessages never removes
// it.
bool isObservationExchange(const DevelopmentExchange& exchange) {
    if (exchange.messages.empty()) return false;
    for (const auto& message : exchange.messages) {
        if (message.role != "user" || !message.imageObservation || message.toolCalls || message.toolName ||
            message.toolCallID) {
            return false;
        }
    }
    return true;
}

std::vector<DevelopmentMessage> flattened(const std::vector<DevelopmentExchange>& exchanges) {
    std::vector<DevelopmentMessage> result;
    for (const auto& exchange : exchanges) {
        result.insert(result.end(), exchange.messages.begin(), exchange.messages.end());
    }
    return result;
}

// Counts down from the size and tests i - 1, because an unsigned index cannot go below zero to end
// the loop. An empty list gives nullopt.
std::optional<std::size_t> newest(const std::vector<DevelopmentExchange>& exchanges,
                                  bool (*predicate)(const DevelopmentExchange&)) {
    for (std::size_t i = exchanges.size(); i > 0; --i) {
        if (predicate(exchanges[i - 1])) return i - 1;
    }
    return std::nullopt;
}

// Each round returns, throws or removes exactly one exchange, so the loop ends. Without
// maximumContextTokens only the byte limit counts. bytesPerToken must not be zero when a token
// limit is given, as it is the divisor.
std::vector<DevelopmentMessage> boundedMessages(const std::vector<DevelopmentMessage>& messages,
                                                long long maximumMessageBytes,
                                                std::optional<long long> maximumContextTokens, long long bytesPerToken,
                                                const MessageMeasure& measure) {
    // An empty measure selects the default. The conditional yields a temporary, which the const
    // reference keeps alive until the function returns.
    const MessageMeasure& encoded = measure ? measure : MessageMeasure(&encodedMessageBytes);
    auto remaining = exchanges(messages);
    while (true) {
        auto candidate = flattened(remaining);
        // Both the plain JSON size and the size by the caller's measure must stay within the byte
        // limit, as the two can differ. Images count towards neither and are charged in tokens
        // below.
        const auto textBytes = static_cast<long long>(TessalDevelopmentImageContext::textMessageBytes(candidate));
        const auto encodedBytes =
            static_cast<long long>(encoded(TessalDevelopmentImageContext::messagesWithoutImages(candidate)));
        const auto images = static_cast<long long>(TessalDevelopmentImageContext::imageCount(candidate));
        // Tokens are rounded up: at 4 bytes per token, 4001 bytes cost 1001 tokens, and one image
        // raises that to 5097.
        const bool fits = textBytes <= maximumMessageBytes && encodedBytes <= maximumMessageBytes &&
                          (!maximumContextTokens ||
                           (encodedBytes + bytesPerToken - 1) / bytesPerToken +
                                   static_cast<long long>(TessalImageAttachment::estimatedContextTokens) * images <=
                               *maximumContextTokens);
        if (fits) return candidate;

        // Looked up again in each round, because an erase shifts the indexes behind it.
        const auto newestAssistant = newest(remaining, &isAssistantExchange);
        const auto newestObservation = newest(remaining, &isObservationExchange);
        bool removed = false;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            const bool droppable = (isAssistantExchange(remaining[i]) && newestAssistant != i) ||
                                   (isObservationExchange(remaining[i]) && newestObservation != i);
            if (droppable) {
                // Stops after one removal so that the rest is measured again and no more is lost
                // than needed. For user, assistant A, user, assistant B, only A can go; if the
                // remainder is still too large, the next round throws.
                remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                break;
            }
        }
        if (!removed) throw DevelopmentAgentError::contextBudget();
    }
}

// Whether the tool message answers the call (identifiers first, else the tool name).
bool answers(const DevelopmentMessage& message, const DevelopmentToolCall& call) {
    // When both sides carry identifiers these alone decide, so differing identifiers mean no match
    // even for the same tool name.
    if (message.toolCallID && call.id) return *message.toolCallID == *call.id;
    return message.toolName && *message.toolName == call.function.name;
}

// Requires one result per call, in any order: two calls need exactly three messages. The strict
// count keeps an exchange that still waits for a result from being compacted.
bool isCompleted(const DevelopmentExchange& exchange) {
    const auto& messages = exchange.messages;
    if (messages.empty()) return false;
    const auto& first = messages.front();
    if (first.role != "assistant" || !first.toolCalls || first.toolCalls->empty()) return false;
    const auto& calls = *first.toolCalls;
    if (messages.size() != calls.size() + 1) return false;
    std::vector<bool> answered(calls.size(), false);
    for (std::size_t m = 1; m < messages.size(); ++m) {
        if (messages[m].role != "tool") return false;
        bool matched = false;
        for (std::size_t c = 0; c < calls.size(); ++c) {
            // A call already answered is skipped, so two calls of the same tool without
            // identifiers are paired with two separate results, and a repeated result cannot stand
            // in for a missing one.
            if (!answered[c] && answers(messages[m], calls[c])) {
                answered[c] = true;
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

}  // namespace

// An empty list measures 2 bytes, for the brackets.
std::size_t encodedMessageBytes(const std::vector<DevelopmentMessage>& messages) {
    Json array = Json::array();
    for (const auto& message : messages) array.push_back(Json(message));
    return json::compactByteCount(array);
}

// System, user, assistant, tool, tool, user becomes four exchanges, with the two results beside
// their assistant message. A tool message that follows no assistant exchange stands alone, and
// trimming then never removes it.
std::vector<DevelopmentExchange> exchanges(const std::vector<DevelopmentMessage>& messages) {
    std::vector<DevelopmentExchange> result;
    for (const auto& message : messages) {
        if (message.role == "tool" && !result.empty() && !result.back().messages.empty() &&
            result.back().messages.front().role == "assistant") {
            result.back().messages.push_back(message);
        } else {
            result.emplace_back(std::vector<DevelopmentMessage>{message});
        }
    }
    return result;
}

std::vector<DevelopmentMessage> messages(const std::vector<DevelopmentMessage>& messages,
                                         const TessalDevelopmentContextBudget& budget,
                                         const ToolMeasure& measureToolBytes,
                                         const MessageMeasure& encodedMessageBytes) {
    TessalDevelopmentImageContext::validate(messages);
    // measureToolBytes is called only when the budget holds no encodedToolBytes; an empty function
    // would throw at that point.
    const long long toolBytes =
        budget.encodedToolBytes ? *budget.encodedToolBytes : static_cast<long long>(measureToolBytes());
    // With a context of 32768 tokens, 4000 for tools and 4096 for output, 22624 remain for
    // messages after the overhead of 2048. Nothing left means failure before any message is
    // measured.
    const long long messageContext =
        budget.contextTokens - budget.tokensForBytes(toolBytes) - budget.outputTokens - requestOverheadTokens;
    if (messageContext <= 0) throw DevelopmentAgentError::contextBudget();
    return boundedMessages(messages, budget.maximumMessageBytes, messageContext, budget.bytesPerToken,
                           encodedMessageBytes);
}

std::vector<DevelopmentMessage> messages(const std::vector<DevelopmentMessage>& messages,
                                         const std::vector<DevelopmentToolDefinition>& tools,
                                         const TessalDevelopmentContextBudget& budget,
                                         const MessageMeasure& encodedMessageBytes) {
    // Capturing tools by reference is enough, since the measure is used only during this call.
    const ToolMeasure measure = [&tools] {
        Json array = Json::array();
        for (const auto& tool : tools) array.push_back(Json(tool));
        return json::compactByteCount(array);
    };
    // The qualified name is needed because the parameter messages hides the function.
    return TessalDevelopmentRequestBudget::messages(messages, budget, measure, encodedMessageBytes);
}

std::vector<DevelopmentMessage> byteBoundedMessages(const std::vector<DevelopmentMessage>& messages,
                                                    std::size_t maximumMessageBytes,
                                                    const MessageMeasure& encodedMessageBytes) {
    TessalDevelopmentImageContext::validate(messages);
    // The divisor 1 is never used, as the token test is skipped without a limit.
    return boundedMessages(messages, static_cast<long long>(maximumMessageBytes), std::nullopt, 1, encodedMessageBytes);
}

std::vector<DevelopmentMessage> compactingCompletedExchanges(const std::vector<DevelopmentMessage>& messages) {
    std::vector<DevelopmentMessage> result;
    for (const auto& exchange : exchanges(messages)) {
        // An exchange that is not complete is copied as it stands, for instance two calls with one
        // result so far, or a plain user message.
        const auto& kept = isCompleted(exchange) ? TessalDevelopmentExchangeCompactor::compact(exchange) : exchange;
        result.insert(result.end(), kept.messages.begin(), kept.messages.end());
    }
    return result;
}

}  // namespace tessal::TessalDevelopmentRequestBudget
