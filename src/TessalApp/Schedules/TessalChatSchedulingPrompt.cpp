#include "TessalApp/Schedules/TessalChatSchedulingPrompt.h"

#include "Platform/Text.h"
#include "TessalConversation/Completion/TessalDevelopmentContinuationHistory.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"

namespace tessal::TessalChatSchedulingPrompt {

std::optional<std::string> prompt(const std::vector<ChatMessage>& messages) {
    const TessalConversationResponseOwnership ownership(messages);
    std::optional<std::string> request;
    std::vector<std::string> additions;
    bool runOpen = false;
    std::optional<std::string> runText;
    std::size_t runPosition = 0;
    for (std::size_t position = 0; position < messages.size(); ++position) {
        const auto& message = messages[position];
        const bool user = message.role == "user";
        const bool owned = ownership.ownedMessageIDs.contains(message.id);
        // Replies are never part of the prompt: their text is not read.
        if (!user) {
            if (!owned) runOpen = false;
            continue;
        }
        const std::string text = text::trimmed(message.content);
        const bool continuation = TessalDevelopmentContinuationContext::isContinuationRequest(text);
        // A message sent while a response ran belongs to that response: an instruction.
        if (owned) {
            if (request && !text.empty() && !continuation) additions.push_back(text);
            continue;
        }
        if (runOpen) {
            if (!text.empty() && !continuation) additions.push_back(text);
            runPosition = position;
            continue;
        }
        runOpen = true;
        runText = text;
        runPosition = position;
        if (!continuation) {
            request = text.empty() ? std::nullopt : std::optional(text);
            additions.clear();
        }
    }
    if (runText && TessalDevelopmentContinuationContext::isContinuationRequest(*runText)) {
        const std::vector<ChatMessage> upToRun(messages.begin(), messages.begin() + runPosition + 1);
        const auto context = TessalDevelopmentContinuationHistory::context(*runText, upToRun);
        if (!context) return std::nullopt;
        request = context->originalGoal;
    }
    if (!request) return std::nullopt;
    std::string joined = *request;
    for (const auto& addition : additions) joined += "\n\n" + addition;
    return joined;
}

bool hasPrompt(const std::vector<ChatMessage>& messages) {
    const TessalConversationResponseOwnership ownership(messages);
    // The latest run's opening request: the first user message of the last unbroken run
    // of them, the messages a response owns left out.
    std::optional<std::size_t> opening;
    for (std::size_t position = messages.size(); position-- > 0;) {
        const auto& message = messages[position];
        if (ownership.ownedMessageIDs.contains(message.id)) continue;
        if (message.role == "user")
            opening = position;
        else if (opening)
            break;
    }
    if (!opening) return false;
    const std::string text = text::trimmed(messages[*opening].content);
    // A continuation restates the goal it continues, found in the history.
    if (TessalDevelopmentContinuationContext::isContinuationRequest(text)) return prompt(messages).has_value();
    return !text.empty();
}

}  // namespace tessal::TessalChatSchedulingPrompt
