/*
 * Walks the messages once, holding the first user message of a run until an assistant message
 * closes it. Owned messages are skipped before their role is looked at, so they neither open nor
 * close a task.
 */
#include "TessalApp/Transcript/TessalConversationTimeline.h"

#include <optional>

#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {

TessalConversationTimeline::TessalConversationTimeline(const std::vector<ChatMessage>& messages) {
    const TessalConversationResponseOwnership ownership(messages);
    std::optional<Uuid> pending;
    for (const ChatMessage& message : messages) {
        if (ownership.ownedMessageIDs.contains(message.id)) continue;
        if (message.role == "user") {
            // A run of user messages is dated on its first.
            if (!pending) pending = message.id;
        } else if (message.role == "assistant") {
            if (pending && message.activity) taskStartDates.insert_or_assign(*pending, message.activity->startedAt());
            // An answer without an activity also closes the run, leaving its task without a date.
            pending.reset();
        }
    }
}

}  // namespace tessal
