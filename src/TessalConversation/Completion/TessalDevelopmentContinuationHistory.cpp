#include "TessalConversation/Completion/TessalDevelopmentContinuationHistory.h"

#include "Platform/Text.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

namespace tessal::TessalDevelopmentContinuationHistory {

std::optional<TessalDevelopmentContinuationContext> context(std::string_view prompt,
                                                            const std::vector<ChatMessage>& messages) {
    const std::vector<ChatMessage> filtered = TessalConversationCompactionCommand::taskHistory(messages);
    if (!TessalDevelopmentContinuationContext::isContinuationRequest(prompt) || filtered.empty() ||
        filtered.back().role != "user")
        return std::nullopt;

    // The trailing run of user messages, the new one included.
    std::size_t runStart = filtered.size() - 1;
    while (runStart > 0 && filtered[runStart - 1].role == "user") --runStart;
    if (!TessalDevelopmentContinuationContext::isContinuationRequest(filtered[runStart].content)) return std::nullopt;

    const TessalConversationResponseOwnership ownership(filtered);
    std::optional<std::string> goal;
    std::vector<Uuid> responses;
    std::vector<std::string> guidance;
    bool previousWasUser = false;
    const auto addGuidance = [&](const std::string& text) {
        if (!text.empty() && !TessalDevelopmentContinuationContext::isContinuationRequest(text))
            guidance.push_back(text);
    };
    for (std::size_t index = 0; index < runStart; ++index) {
        const ChatMessage& message = filtered[index];
        if (ownership.ownedMessageIDs.contains(message.id)) {
            // Sent while a later response ran.
            if (message.role == "user" && goal) addGuidance(text::trimmed(message.content));
            continue;
        }
        if (message.role != "user") {
            if (message.role == "assistant" && goal) responses.push_back(message.id);
            previousWasUser = false;
            continue;
        }
        const std::string text = text::trimmed(message.content);
        if (previousWasUser) {
            addGuidance(text);
        } else if (!TessalDevelopmentContinuationContext::isContinuationRequest(text)) {
            goal = text.empty() ? std::nullopt : std::optional<std::string>(text);
            responses.clear();
            guidance.clear();
        }
        previousWasUser = true;
    }
    if (!goal || responses.empty()) return std::nullopt;
    return TessalDevelopmentContinuationContext{*goal, responses, guidance};
}

}  // namespace tessal::TessalDevelopmentContinuationHistory
