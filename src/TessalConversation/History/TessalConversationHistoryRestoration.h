#pragma once

// The history as the application starts with it: loaded, or protected when it cannot
// be read, and with every reply that was still running marked as interrupted.

#include <optional>
#include <string>
#include <vector>

#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

namespace tessal {

struct TessalConversationHistoryRestoration {
    std::vector<Conversation> conversations;
    // The line to show on the error line, if any.
    std::optional<std::string> errorMessage;
    // False only when the file could neither be read nor copied: it must never be
    // overwritten in this process.
    bool historyIsWritable = true;
    // Some reply was repaired; the caller saves the history once.
    bool repaired = false;
};

TessalConversationHistoryRestoration restoreConversationHistory(const TessalConversationHistoryStore& store);

// Stops every working reply at its latest recorded time with the interrupted line;
// true when one changed.
bool repairInterruptedReplies(std::vector<Conversation>& conversations);

}  // namespace tessal
