/*
 * Decodes a whole reply and turns it into a transcript message. The from_json overloads check only
 * the shape of the JSON; whether the reply is usable is decided later, in developmentMessage,
 * which looks at the first choice alone. There the role and finish reason are checked first, then
 * the tool calls are converted and compared, and last the reply must hold a call or visible text.
 */
#include "TessalModelData/Compatible/TessalCompatibleCompletion.h"

#include <set>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {

DevelopmentMessage TessalCompatibleCompletion::developmentMessage() const {
    if (choices.empty()) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::serverIncompleteAssistantResponse());
    }
    const TessalCompatibleCompletionChoice& choice = choices.front();
    const TessalCompatibleMessage& message = choice.message;
    // An absent finish reason equals neither string, so it is refused just as "length" is.
    bool finished = choice.finishReason == "stop" || choice.finishReason == "tool_calls";
    if (message.role != "assistant" || !finished) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::serverIncompleteAssistantResponse());
    }

    // Stays unset when the message had no list, while an empty list is passed on as an empty list.
    std::optional<std::vector<DevelopmentToolCall>> calls;
    if (message.toolCalls) {
        calls.emplace();
        calls->reserve(message.toolCalls->size());
        for (const auto& call : *message.toolCalls) {
            calls->push_back(call.nativeCall());
        }
        // Counted after the conversion, so a malformed call reports its own error first. Four
        // calls pass, five throw.
        if (calls->size() > maximumToolCalls) {
            throw DevelopmentAgentError::invalidTool(TessalModelDataText::invalidOrDuplicateToolCallIDs());
        }
        std::set<std::string> identifiers;
        for (const auto& call : *calls) {
            // The second member of insert's result is false for an id already in the set: "a",
            // "b", "a" throws at the third call.
            if (!identifiers.insert(call.id.value_or("")).second) {
                throw DevelopmentAgentError::invalidTool(TessalModelDataText::invalidOrDuplicateToolCallIDs());
            }
        }
    }
    bool hasCalls = calls && !calls->empty();
    // Only this direction is refused; calls that arrive with "stop" are accepted.
    if (choice.finishReason == "tool_calls" && !hasCalls) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::emptyToolResponse());
    }
    if (!hasCalls && text::isWhitespaceOrEmpty(message.content.value_or(""))) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::serverNoAnswerOrTool());
    }
    return DevelopmentMessage("assistant", message.content.value_or(""), std::move(calls));
}

void from_json(const Json& json, TessalCompatibleCompletion& completion) {
    json::requireObject(json);
    // Decoding into a local leaves the caller's object as it was when a member throws.
    TessalCompatibleCompletion decoded;
    decoded.choices =
        json::decodeArray<TessalCompatibleCompletionChoice>(json::requiredValue(json, "choices"), "choices");
    completion = std::move(decoded);
}

void from_json(const Json& json, TessalCompatibleCompletionChoice& choice) {
    json::requireObject(json);
    TessalCompatibleCompletionChoice decoded;
    decoded.message = json::requiredMember<TessalCompatibleMessage>(json, "message");
    decoded.finishReason = json::optionalString(json, "finish_reason");
    choice = std::move(decoded);
}

}  // namespace tessal
