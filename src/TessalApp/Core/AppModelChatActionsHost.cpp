// The application's side of the chat actions: forwards to the chats, the selection and
// the other features, and the desktop's folder ports.

#include <algorithm>

#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::isQuitting() const { return isShuttingDown_; }

const std::vector<Conversation>& AppModel::chats() const { return conversations_; }

std::optional<Uuid> AppModel::selectedChatID() const { return selectedConversationID_; }

bool AppModel::hasWorkspaceError() const { return workspaceError().has_value(); }

void AppModel::showChatActionError(std::optional<std::string> message) { setErrorMessage(std::move(message)); }

void AppModel::showChatActionStatus(std::optional<std::string> message) { setStatusMessage(std::move(message)); }

bool AppModel::canLeaveForegroundChat() const { return conversationsModel_->canTransitionForegroundConversation(); }

bool AppModel::isSideChatAnswering(const Uuid& id) const { return isSideChatGenerating(id); }

bool AppModel::isChatActiveInSidebar(const Uuid& id) const { return sidebar_->isSidebarConversationActive(id); }

bool AppModel::isImportingComposerAttachments() const { return isImportingAttachments(); }

bool AppModel::canOpenSideChatFrom(const Uuid& id) const { return canCreateSideChat(id); }

bool AppModel::canContinueChatElsewhere(const Uuid& id) const { return chatHandoff_->canContinueChat(id); }

bool AppModel::canScheduleChatNow(const Uuid& id) const { return schedules_->canScheduleChat(id); }

void AppModel::openChatHandoff(const Uuid& id) { chatHandoff_->presentChatHandoff(id); }

void AppModel::continueChatIn(const Uuid& id, ComposerMode mode) { chatHandoff_->continueChat(id, mode); }

void AppModel::toggleSidebarItemPin(const SidebarItem& item) { sidebar_->toggleSidebarPin(item); }

bool AppModel::changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) {
    return sidebar_->changeSidebar(change);
}

bool AppModel::moveSidebarItemTo(const SidebarItem& item, const std::optional<Uuid>& folderID) {
    return sidebar_->moveSidebarItem(item, folderID);
}

bool AppModel::setChatUnreadMark(const Uuid& id, bool unread) { return conversationsModel_->setChatUnread(id, unread); }

void AppModel::startNewChat() { conversationsModel_->newConversation(); }

void AppModel::selectChatWithProject(const Uuid& id) { selectConversationID(id, true); }

bool AppModel::eraseChat(const Uuid& id) {
    const auto kept = conversations_;
    std::erase_if(conversations_, [&id](const Conversation& conversation) { return conversation.id == id; });
    if (!saveHistory()) {
        conversations_ = kept;
        return false;
    }
    dirtyConversations_.erase(id);
    emit conversationsChanged();
    return true;
}

void AppModel::forgetSidebarChat(const Uuid& id) { sidebar_->removeSidebarConversation(id); }

void AppModel::sendNextAsPlainChat() { forceConversationNextSend_ = true; }

void AppModel::revealFolder(const std::string& folder) { sidebar_->revealFolders({folder}); }

bool AppModel::hasFolderEditor(const std::string& preferred) const { return sidebar_->hasFolderEditor(preferred); }

void AppModel::openFolderInEditor(const std::string& preferred, const std::string& folder,
                                  std::function<void(std::string failure)> done) {
    sidebar_->openFolderInEditor(preferred, folder, std::move(done));
}

}  // namespace tessal
