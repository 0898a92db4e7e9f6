// The chats and the selection, which the application model owns in the shared chat list:
// a new chat in, a chat out, selecting one; the history's saves are TessalHistorySaves.

#include <algorithm>

#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

const Conversation* AppModel::selectedConversation() const { return parts_->chats->selected(); }

void AppModel::insertChat(const Conversation& chat, ChatAnnouncement announcement) {
    parts_->chats->items().insert(parts_->chats->items().begin(), chat);
    // Marked for the next save, and a new revision for whoever keeps what it read of a chat.
    parts_->chats->edit(chat.id);
    if (announcement == ChatAnnouncement::now) parts_->chats->announce();
}

void AppModel::withdrawChat(const Uuid& id) {
    std::erase_if(parts_->chats->items(), [&id](const Conversation& chat) { return chat.id == id; });
    history_->forget(id);
    parts_->chats->announce();
}

void AppModel::Hosts::historyWritten() { app_.parts_->notifications->commitResponses(app_.parts_->chats->items()); }

// History.

bool AppModel::saveHistory() { return history_->saveInBackground(); }

void AppModel::requestHistorySave() { history_->requestSave(); }

void AppModel::selectChatID(std::optional<Uuid> id, bool loadProject) {
    TESSAL_ASSERT_ON_MAIN(*parts_->executor);
    parts_->appNavigation->setDestination(TessalAppDestination::workspace);
    if (!id || !parts_->conversationsModel->setChatUnread(*id, false)) return;
    if (id == parts_->chats->selectedID()) return;
    parts_->sending->leaveForegroundConversation();
    parts_->composer->cancelQueuedMessageEdit();
    setSelectedChatID(id);
    // Room for the next sends' questions and replies, so that a send appends them without
    // moving the whole list on its way to the request.
    if (auto* selected = parts_->chats->edit(*id);
        selected && selected->messages.capacity() < selected->messages.size() + 2)
        selected->messages.reserve(selected->messages.size() + 16);
    parts_->composer->setMode(parts_->conversationsModel->restoredMode().value_or(ComposerMode::agent));
    parts_->composer->setDraft({});
    setWorkspaceError(std::nullopt);
    setStatusMessage(std::nullopt);
    parts_->composerAttachments->resetScreenshotDraft();
    parts_->composerAttachments->resetFolderAttachmentDraft();
    parts_->workspaceState->setLoadingWorkspace(false);
    parts_->sending->setForceChatNextSend(false);
    parts_->foregroundRun->bringResponseToForeground(*id);
    const auto steering = parts_->foregroundRun->activeResponse()
                              ? parts_->foregroundRun->steering(*parts_->foregroundRun->activeResponse())
                              : nullptr;
    parts_->composer->setPendingSteeringIDs(steering ? steering->pendingMessageIDs : std::set<Uuid>{});
    selectConversationProject(*id, loadProject);
}

}  // namespace tessal
