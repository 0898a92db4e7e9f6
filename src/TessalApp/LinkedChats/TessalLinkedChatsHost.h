#pragma once

// What the linked chats need of the rest of the application: the chats, the selected
// one, the quit flag and whether a response still owns its interactive work run.

#include <optional>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class TessalLinkedChatsHost {
public:
    virtual ~TessalLinkedChatsHost() = default;
    virtual const std::vector<Conversation>& chats() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual bool isQuitting() const = 0;
    virtual bool ownsInteractiveWorkResponse(const TessalResponseIdentity& response) const = 0;
};

}  // namespace tessal
