// What the send pipeline asks of the application model.

#include "TessalApp/Conversations/TessalConversationMessagesModel.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"

namespace tessal {

void AppModel::keepChosenComposerMode() { newChatHeldInChat_ = false; }

void AppModel::suggestedQuestionsChanged() { bumpRevision(); }

std::stop_token AppModel::quitToken() const { return quitting_.get_token(); }

void AppModel::openNewChat(const Conversation& chat) {
    conversations_.insert(conversations_.begin(), chat);
    emit conversationsChanged();
    setSelectedConversationID(chat.id);
    registerSidebarConversation(chat.id);
}

std::shared_ptr<void> AppModel::holdRevisionBumps() { return std::make_shared<RevisionHold>(*this); }

std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> AppModel::skillLoader() const {
    return skillContextLoader;
}

void AppModel::announceInstalledSkills() { emit skillsInstalled(); }

void AppModel::tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) {
    if (selectedConversationID_ == conversationID) selectedMessages_->messageChanged(messageID);
    conversationWindows_->messageChanged(conversationID, messageID, false);
}

}  // namespace tessal
