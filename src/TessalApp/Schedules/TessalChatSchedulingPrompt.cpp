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
        const std::string text = text::trimmed(message.content);
        const bool continuation = TessalDevelopmentContinuationContext::isContinuationRequest(text);
        const bool user = message.role == "user";
        // A message sent while a response ran belongs to that response: an instruction.
        if (ownership.ownedMessageIDs.contains(message.id)) {
            if (user && request && !text.empty() && !continuation) additions.push_back(text);
            continue;
        }
        if (!user) {
            runOpen = false;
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

}  // namespace tessal::TessalChatSchedulingPrompt
