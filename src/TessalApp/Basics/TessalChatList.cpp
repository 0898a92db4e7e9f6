/*
 * Finds chats by scanning the list, and counts each reach for writing so that readers can tell
 * when derived data is stale. Writers call edit or editMessage, change the chat through the
 * returned pointer and then announce it.
 */
#include "TessalApp/Basics/TessalChatList.h"

#include <algorithm>

namespace tessal {

TessalChatList::TessalChatList(QObject* parent) : QObject(parent) {}

const Conversation* TessalChatList::find(const Uuid& id) const {
    for (const auto& chat : chats_)
        if (chat.id == id) return &chat;
    return nullptr;
}

QString TessalChatList::selectedIDText() const {
    return selectedID_ ? QString::fromStdString(selectedID_->text()) : QString();
}

const Conversation* TessalChatList::selected() const { return selectedID_ ? find(*selectedID_) : nullptr; }

Conversation* TessalChatList::edit(const Uuid& id) {
    for (auto& chat : chats_)
        if (chat.id == id) {
            if (saves_.markChanged) saves_.markChanged(id);
            // One counter serves all chats: editing A, B, then A leaves A at 3 and B at 2.
            revisions_[id] = ++lastRevision_;
            return &chat;
        }
    return nullptr;
}

ChatMessage* TessalChatList::editMessage(const Uuid& conversationID, const Uuid& messageID) {
    // The chat is marked and its revision raised even if the message is then not found.
    auto* chat = edit(conversationID);
    if (!chat) return nullptr;
    for (auto& message : chat->messages)
        if (message.id == messageID) return &message;
    return nullptr;
}

void TessalChatList::sortNewestFirst() {
    // Sorting moves chats within the vector, so a pointer obtained earlier from find or edit may
    // now refer to another chat.
    std::stable_sort(chats_.begin(), chats_.end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    announce();
}

void TessalChatList::announce(const Uuid& id) {
    emit chatChanged(id);
    emit changed();
}

void TessalChatList::setSelectedID(std::optional<Uuid> id) {
    selectedID_ = std::move(id);
    emit selectionChanged();
}

}  // namespace tessal
