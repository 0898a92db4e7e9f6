/*
 * Loads the saved chats and turns a failed load into a result the application can still start
 * with, so that neither load nor recovery-copy errors derived from std::exception leave
 * restoreConversationHistory. The repair then runs on whatever was loaded, changing the list in
 * memory only; writing it back is left to the caller.
 */
#include "TessalConversation/History/TessalConversationHistoryRestoration.h"

#include <exception>

#include "TessalConversation/Text/TessalConversationText.h"

namespace tessal {

bool repairInterruptedReplies(std::vector<Conversation>& conversations) {
    bool changed = false;
    const std::string title = TessalConversationText::string(TessalConversationText::interruptedOnClose);
    for (Conversation& conversation : conversations) {
        for (ChatMessage& message : conversation.messages) {
            // Messages without an activity and replies already finished stay untouched, so a
            // second pass over the same list returns false.
            if (!message.activity || message.activity->state() != ResponseActivity::State::working) continue;
            const Date at = message.activity->latestRecordedAt();
            // Recorded before the finish: a finished log takes no entries.
            message.activity->record(
                TessalActivityContent(ResponseActivityEntryKind::status, title, std::nullopt, std::nullopt), at);
            message.activity->finish(ResponseActivity::State::stopped, at);
            changed = true;
        }
    }
    return changed;
}

TessalConversationHistoryRestoration restoreConversationHistory(const TessalConversationHistoryStore& store) {
    TessalConversationHistoryRestoration result;
    try {
        // When load throws, this assignment never happens and the list stays empty.
        result.conversations = store.load();
    } catch (const std::exception& error) {
        result.errorMessage = TessalConversationText::format(TessalConversationText::historyOpenFailed, {error.what()});
        try {
            // With no file to copy, the message set above stays and the history remains writable.
            if (store.createRecoveryCopyIfPresent())
                result.errorMessage = TessalConversationText::string(TessalConversationText::historyRecoveryCopy);
        } catch (const std::exception&) {
            result.historyIsWritable = false;
            result.errorMessage = TessalConversationText::string(TessalConversationText::historyUnavailable);
        }
    }
    // After a failed load this finds nothing to repair, so no save is requested.
    result.repaired = repairInterruptedReplies(result.conversations);
    return result;
}

}  // namespace tessal
