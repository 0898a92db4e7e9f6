// The application's side of the chat actions: forwards to the chats, the selection and
// the other features, and the desktop's folder ports.

#include <algorithm>

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::Hosts::canLeaveForegroundChat() const {
    return app_.parts_->conversationsModel->canTransitionForegroundConversation();
}

bool AppModel::Hosts::isSideChatAnswering(const Uuid& id) const { return app_.isSideChatGenerating(id); }

bool AppModel::Hosts::isChatActiveInSidebar(const Uuid& id) const {
    return app_.parts_->sidebar->isSidebarConversationActive(id);
}

bool AppModel::Hosts::canOpenSideChatFrom(const Uuid& id) const { return app_.canCreateSideChat(id); }

bool AppModel::Hosts::canContinueChatElsewhere(const Uuid& id) const {
    return app_.parts_->chatHandoff->canContinueChat(id);
}

bool AppModel::Hosts::canScheduleChatNow(const Uuid& id) const { return app_.parts_->schedules->canScheduleChat(id); }

void AppModel::Hosts::openChatHandoff(const Uuid& id) { app_.parts_->chatHandoff->presentChatHandoff(id); }

void AppModel::Hosts::continueChatIn(const Uuid& id, ComposerMode mode) {
    app_.parts_->chatHandoff->continueChat(id, mode);
}

void AppModel::Hosts::toggleSidebarItemPin(const SidebarItem& item) { app_.parts_->sidebar->toggleSidebarPin(item); }

bool AppModel::Hosts::changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) {
    return app_.parts_->sidebar->changeSidebar(change);
}

bool AppModel::Hosts::moveSidebarItemTo(const SidebarItem& item, const std::optional<Uuid>& folderID) {
    return app_.parts_->sidebar->moveSidebarItem(item, folderID);
}

bool AppModel::Hosts::setChatUnreadMark(const Uuid& id, bool unread) {
    return app_.parts_->conversationsModel->setChatUnread(id, unread);
}

void AppModel::Hosts::startNewChat() { app_.parts_->conversationsModel->newConversation(); }

// Passing true makes the selection load the chat's project as well. For the chat that is already
// selected, selectChatID returns before it reaches the project, so nothing is loaded again.
void AppModel::Hosts::selectChatWithProject(const Uuid& id) { selectChatID(id, true); }

// Removes the chat, tries to save and puts the list back if the save is refused. With three chats
// A, B, C, erasing B leaves A, C on true and A, B, C in the old order on false. An unknown id
// removes nothing but still goes through the save. The selection and the sidebar entry are not
// touched here.
bool AppModel::Hosts::eraseChat(const Uuid& id) {
    // A copy of the whole list, since restoring it keeps the chat's position as well as its
    // content. Pointers into the list taken before this call must be fetched again, whichever way
    // it ends.
    const auto kept = app_.parts_->chats->items();
    std::erase_if(app_.parts_->chats->items(),
                  [&id](const Conversation& conversation) { return conversation.id == id; });
    if (!app_.saveHistory()) {
        app_.parts_->chats->items() = kept;
        return false;
    }
    // Forgotten only once the save was accepted: a restored chat must keep its history
    // bookkeeping. The announcement comes last, so listeners see the list and the history already
    // in agreement.
    app_.history_->forget(id);
    app_.parts_->chats->announce();
    return true;
}

void AppModel::Hosts::forgetSidebarChat(const Uuid& id) { app_.parts_->sidebar->removeSidebarConversation(id); }

void AppModel::Hosts::revealFolder(const std::string& folder) { app_.parts_->sidebar->revealFolders({folder}); }

bool AppModel::Hosts::hasFolderEditor(const std::string& preferred) const {
    return app_.parts_->sidebar->hasFolderEditor(preferred);
}

void AppModel::Hosts::openFolderInEditor(const std::string& preferred, const std::string& folder,
                                         std::function<void(std::string failure)> done) {
    app_.parts_->sidebar->openFolderInEditor(preferred, folder, std::move(done));
}

}  // namespace tessal
