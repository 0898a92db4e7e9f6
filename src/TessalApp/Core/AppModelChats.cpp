// The chats and the selection, which the application model owns: reaching a chat for
// writing, announcing its change, selecting one; the history's saves are TessalHistorySaves.

#include <algorithm>

#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

const Conversation* AppModel::selectedConversation() const { return chats_->selected(); }

Conversation* AppModel::conversation(const Uuid& id) { return chats_->edit(id); }

ChatMessage* AppModel::message(const Uuid& conversationID, const Uuid& messageID) {
    return chats_->editMessage(conversationID, messageID);
}

void AppModel::insertChat(const Conversation& chat, ChatAnnouncement announcement) {
    chats_->items().insert(chats_->items().begin(), chat);
    history_->markChanged(chat.id);
    if (announcement == ChatAnnouncement::now) chats_->announce();
}

void AppModel::withdrawChat(const Uuid& id) {
    std::erase_if(chats_->items(), [&id](const Conversation& chat) { return chat.id == id; });
    history_->forget(id);
    chats_->announce();
}

void AppModel::conversationChanged(const Uuid& conversationID) { chats_->announce(conversationID); }

void AppModel::Hosts::historyWritten() { app_.notifications_->commitResponses(app_.chats_->items()); }

void AppModel::Hosts::sortConversationsNewestFirst() {
    std::stable_sort(app_.chats_->items().begin(), app_.chats_->items().end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    app_.chats_->announce();
}

// History.

bool AppModel::saveHistory() { return history_->save(); }

void AppModel::requestHistorySave() { history_->requestSave(); }

void AppModel::selectConversationID(std::optional<Uuid> id, bool loadProject) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    appNavigation_->setDestination(TessalAppDestination::workspace);
    if (!id || !conversationsModel_->setChatUnread(*id, false)) return;
    if (id == chats_->selectedID()) return;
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
