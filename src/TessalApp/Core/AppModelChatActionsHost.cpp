// The application's side of the chat actions: forwards to the chats, the selection and
// the other features, and the desktop's folder ports.

#include <algorithm>

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::Hosts::canLeaveForegroundChat() const {
    return app_.conversationsModel_->canTransitionForegroundConversation();
}

bool AppModel::Hosts::isSideChatAnswering(const Uuid& id) const { return app_.isSideChatGenerating(id); }

bool AppModel::Hosts::isChatActiveInSidebar(const Uuid& id) const {
    return app_.sidebar_->isSidebarConversationActive(id);
}

bool AppModel::Hosts::canOpenSideChatFrom(const Uuid& id) const { return app_.canCreateSideChat(id); }

bool AppModel::Hosts::canContinueChatElsewhere(const Uuid& id) const { return app_.chatHandoff_->canContinueChat(id); }

bool AppModel::Hosts::canScheduleChatNow(const Uuid& id) const { return app_.schedules_->canScheduleChat(id); }

void AppModel::Hosts::openChatHandoff(const Uuid& id) { app_.chatHandoff_->presentChatHandoff(id); }

void AppModel::Hosts::continueChatIn(const Uuid& id, ComposerMode mode) { app_.chatHandoff_->continueChat(id, mode); }

void AppModel::Hosts::toggleSidebarItemPin(const SidebarItem& item) { app_.sidebar_->toggleSidebarPin(item); }

bool AppModel::Hosts::changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) {
    return app_.sidebar_->changeSidebar(change);
}

bool AppModel::Hosts::moveSidebarItemTo(const SidebarItem& item, const std::optional<Uuid>& folderID) {
    return app_.sidebar_->moveSidebarItem(item, folderID);
}

bool AppModel::Hosts::setChatUnreadMark(const Uuid& id, bool unread) {
    return app_.conversationsModel_->setChatUnread(id, unread);
}

void AppModel::Hosts::startNewChat() { app_.conversationsModel_->newConversation(); }

void AppModel::Hosts::selectChatWithProject(const Uuid& id) { selectConversationID(id, true); }

bool AppModel::Hosts::eraseChat(const Uuid& id) {
    const auto kept = app_.chats_->items();
    std::erase_if(app_.chats_->items(), [&id](const Conversation& conversation) { return conversation.id == id; });
    if (!app_.saveHistory()) {
        app_.chats_->items() = kept;
        return false;
    }
    app_.history_->forget(id);
    app_.chats_->announce();
    return true;
}

void AppModel::Hosts::forgetSidebarChat(const Uuid& id) { app_.sidebar_->removeSidebarConversation(id); }

void AppModel::Hosts::revealFolder(const std::string& folder) { app_.sidebar_->revealFolders({folder}); }

bool AppModel::Hosts::hasFolderEditor(const std::string& preferred) const {
    return app_.sidebar_->hasFolderEditor(preferred);
}

void AppModel::Hosts::openFolderInEditor(const std::string& preferred, const std::string& folder,
                                         std::function<void(std::string failure)> done) {
    app_.sidebar_->openFolderInEditor(preferred, folder, std::move(done));
}

}  // namespace tessal
