#pragma once

// A stand-in for the application's side of the chats' gates, for tests that build the
// chats' model without the application model: nothing else holds the main window, and
// a selection goes to the chat list given, if any.

#include <optional>

#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Conversations/TessalConversationsHost.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"

namespace tessal::test {

class OpenChatsHost : public TessalConversationsHost, public TessalHistorySavesHost {
public:
    explicit OpenChatsHost(TessalChatList* chats = nullptr) : chats_(chats) {}

    void setSelectedChatID(std::optional<Uuid> id) override {
        if (chats_) chats_->setSelectedID(id);
    }
    void selectChatWithProject(const Uuid& id) override { setSelectedChatID(id); }
    void leaveForegroundChat() override {}
    bool isSideChatAnswering(const Uuid&) const override { return false; }
    bool isImportingAttachments() const override { return false; }
    bool selectedProjectBindingMatches() const override { return true; }
    bool selectedProjectSourceFolderIsAttached() const override { return true; }
    bool canQueueFollowUp() const override { return true; }
    void historyWritten() override {}

private:
    TessalChatList* chats_;
};

}  // namespace tessal::test
