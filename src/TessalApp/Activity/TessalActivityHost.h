#pragma once

// What the activity log and the activity panel need of the rest of the application: the
// chats and the selection, a message to write into, and the coalesced history save.

#include <optional>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalActivityHost {
public:
    virtual ~TessalActivityHost() = default;
    virtual const std::vector<Conversation>& chats() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    // The message for writing (its chat's next save copies it again), or null.
    virtual ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void requestHistorySave() = 0;
};

}  // namespace tessal
