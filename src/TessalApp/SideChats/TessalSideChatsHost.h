#pragma once

// What the side chats need of the rest of the application: adding and withdrawing a new
// chat, the sidebar's organization and what a question takes along (linked chats).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class SidebarOrganization;

class TessalSideChatsHost {
public:
    virtual ~TessalSideChatsHost() = default;

    // A new chat goes first in the list, marked for the next save and not yet announced:
    // the caller saves it and announces the list, or withdraws it, which takes it out again
    // and announces the list.
    virtual void insertChatBeforeSave(const Conversation& chat) = 0;
    virtual void withdrawChat(const Uuid& id) = 0;
    virtual bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) = 0;

    virtual std::optional<std::string> linkedChatContext(std::string_view text,
                                                         const Uuid& excludingConversationID) const = 0;
};

}  // namespace tessal
