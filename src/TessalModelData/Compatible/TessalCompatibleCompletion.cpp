#include "TessalModelData/Compatible/TessalCompatibleCompletion.h"

#include <set>

#include <nlohmann/json.hpp>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {

DevelopmentMessage TessalCompatibleCompletion::developmentMessage() const {
    if (choices.empty()) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::serverIncompleteAssistantResponse());
    }
    const TessalCompatibleCompletionChoice& choice = choices.front();
    const TessalCompatibleMessage& message = choice.message;
    bool finished = choice.finishReason == "stop" || choice.finishReason == "tool_calls";
    if (message.role != "assistant" || !finished) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::serverIncompleteAssistantResponse());
    }

    std::optional<std::vector<DevelopmentToolCall>> calls;
    if (message.toolCalls) {
        calls.emplace();
        calls->reserve(message.toolCalls->size());
        for (const auto& call : *message.toolCalls) {
            calls->push_back(call.nativeCall());
        }
        if (calls->size() > maximumToolCalls) {
            throw DevelopmentAgentError::invalidTool(TessalModelDataText::invalidOrDuplicateToolCallIDs());
        }
        std::set<std::string> identifiers;
        for (const auto& call : *calls) {
            if (!identifiers.insert(call.id.value_or("")).second) {
                throw DevelopmentAgentError::invalidTool(TessalModelDataText::invalidOrDuplicateToolCallIDs());
            }
        }
    }
    bool hasCalls = calls && !calls->empty();
    if (choice.finishReason == "tool_calls" && !hasCalls) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::emptyToolResponse());
    }
    if (!hasCalls && text::isWhitespaceOrEmpty(message.content.value_or(""))) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::serverNoAnswerOrTool());
    }
    return DevelopmentMessage("assistant", message.content.value_or(""), std::move(calls));
}

TessalCompatibleCompletion TessalCompatibleCompletion::fromJson(const Json& json) {
    json::requireObject(json);
    const Json& choices = json::requireArray(json::requiredValue(json, "choices"), "choices");
    TessalCompatibleCompletion completion;
    completion.choices.reserve(choices.size());
    for (std::size_t index = 0; index < choices.size(); ++index) {
        std::string path = json::indexPath("choices", index);
        const Json& element = json::requireObject(choices[index], path);
        TessalCompatibleCompletionChoice choice;
        choice.message = decodeTessalCompatibleMessage(json::requiredValue(element, "message", path),
                                                       json::childPath(path, "message"));
        choice.finishReason = json::optionalString(element, "finish_reason", path);
        completion.choices.push_back(std::move(choice));
    }
    return completion;
}

void from_json(const Json& json, TessalCompatibleCompletion& completion) {
    completion = TessalCompatibleCompletion::fromJson(json);
}

}  // namespace tessal
