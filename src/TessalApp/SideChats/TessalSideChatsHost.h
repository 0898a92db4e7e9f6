#pragma once

// What the side chats need of the rest of the application: the chats and the selection,
// adding and withdrawing a new chat, the sidebar's organization, the history save and
// the error line, the notices of changed messages, and what a question takes along
// (linked chats).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class SidebarOrganization;

class TessalSideChatsHost {
public:
    virtual ~TessalSideChatsHost() = default;

    virtual bool isQuitting() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual const std::vector<Conversation>& chats() const = 0;
    // The chat or message for writing (its next save copies it again), or null.
    virtual Conversation* conversation(const Uuid& id) = 0;
    virtual ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) = 0;
    // A new chat goes first in the list, to be saved; the withdrawal takes it out again
    // and announces the list.
    virtual void sideChatsInsertConversation(const Conversation& conversation) = 0;
    virtual void sideChatsWithdrawConversation(const Uuid& id) = 0;
    virtual bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) = 0;
    // True when saved; a failure is in the error line.
    virtual bool saveHistory() = 0;
    virtual std::optional<std::string> sideChatsErrorMessage() const = 0;
    virtual void sideChatsSetErrorMessage(const std::string& message) = 0;

    virtual void chatsChanged() = 0;
    virtual void conversationChanged(const Uuid& id) = 0;
    virtual void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) = 0;
    // Streamed text of the selected chat's message, and the selected chat's live answers.
    virtual void selectedContentChanged(const Uuid& messageID) = 0;
    virtual void selectedLivenessChanged() = 0;
    // The chat menus' gates may have changed.
    virtual void sideChatsInputChanged() = 0;

    virtual std::optional<std::string> linkedChatContext(std::string_view text,
                                                         const Uuid& excludingConversationID) const = 0;
};

}  // namespace tessal
