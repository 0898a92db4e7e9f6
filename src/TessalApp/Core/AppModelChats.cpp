// The chats and the selection, which the application model owns: reaching a chat for
// writing, announcing its change, selecting one; the history's saves are TessalHistorySaves.

#include <algorithm>

#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

const Conversation* AppModel::selectedConversation() const {
    if (!selectedConversationID_) return nullptr;
    for (const auto& conversation : conversations_)
        if (conversation.id == *selectedConversationID_) return &conversation;
    return nullptr;
}

Conversation* AppModel::conversation(const Uuid& id) {
    for (auto& conversation : conversations_)
        if (conversation.id == id) {
            history_->markChanged(id);
            return &conversation;
        }
    return nullptr;
}

ChatMessage* AppModel::message(const Uuid& conversationID, const Uuid& messageID) {
    auto* found = conversation(conversationID);
    if (!found) return nullptr;
    for (auto& message : found->messages)
        if (message.id == messageID) return &message;
    return nullptr;
}

void AppModel::insertChat(const Conversation& chat, ChatAnnouncement announcement) {
    conversations_.insert(conversations_.begin(), chat);
    history_->markChanged(chat.id);
    if (announcement == ChatAnnouncement::now) emit conversationsChanged();
}

void AppModel::withdrawChat(const Uuid& id) {
    std::erase_if(conversations_, [&id](const Conversation& chat) { return chat.id == id; });
    history_->forget(id);
    emit conversationsChanged();
}

void AppModel::conversationChanged(const Uuid& conversationID) {
    if (selectedConversationID_ == conversationID) selectedMessages_->synchronize();
    emit conversationsChanged();
}

std::vector<Conversation>& AppModel::Hosts::liveChats() { return app_.conversations_; }

void AppModel::Hosts::historyWritten() { app_.notifications_->commitResponses(app_.conversations_); }

void AppModel::Hosts::sortConversationsNewestFirst() {
    std::stable_sort(app_.conversations_.begin(), app_.conversations_.end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    emit app_.conversationsChanged();
}

// History.

bool AppModel::saveHistory() { return history_->save(); }

void AppModel::requestHistorySave() { history_->requestSave(); }

void AppModel::selectConversationID(std::optional<Uuid> id, bool loadProject) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    appNavigation_->setDestination(TessalAppDestination::workspace);
    if (!id || !conversationsModel_->setChatUnread(*id, false)) return;
    if (id == selectedConversationID_) return;
    sending_->leaveForegroundConversation();
    composer_->cancelQueuedMessageEdit();
    setSelectedConversationID(id);
    // Room for the next sends' questions and replies, so that a send appends them without
    // moving the whole list on its way to the request.
    if (auto* selected = conversation(*id); selected && selected->messages.capacity() < selected->messages.size() + 2)
        selected->messages.reserve(selected->messages.size() + 16);
    composer_->setMode(restoredConversationMode().value_or(ComposerMode::agent));
    composer_->setDraft({});
    setWorkspaceError(std::nullopt);
    setStatusMessage(std::nullopt);
    composerAttachments_->resetScreenshotDraft();
    composerAttachments_->resetFolderAttachmentDraft();
    workspaceState_->setLoadingWorkspace(false);
    forceConversationNextSend_ = false;
    foregroundRun_->bringResponseToForeground(*id);
    const auto steering =
        foregroundRun_->activeResponse() ? foregroundRun_->steering(*foregroundRun_->activeResponse()) : nullptr;
    composer_->setPendingSteeringIDs(steering ? steering->pendingMessageIDs : std::set<Uuid>{});
    selectConversationProject(*id, loadProject);
}

}  // namespace tessal
