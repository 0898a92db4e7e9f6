// What the send pipeline asks of the application model.

#include "TessalApp/Automation/TessalComputerWorkRuns.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace tessal {

void AppModel::Hosts::openNewChat(const Conversation& chat) {
    app_.insertChat(chat, ChatAnnouncement::now);
    setSelectedConversationID(chat.id);
    registerSidebarConversation(chat.id);
}

std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> AppModel::Hosts::skillLoader() const {
    return app_.skillContextLoader;
}

void AppModel::Hosts::announceInstalledSkills() { emit app_.skillsInstalled(); }

void AppModel::Hosts::tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) {
    if (app_.chats_->selectedID() == conversationID) app_.selectedMessages_->messageChanged(messageID);
    app_.conversationWindows_->messageChanged(conversationID, messageID, false);
}

bool AppModel::Hosts::isConversationModeCompatible(ComposerMode mode) const {
    return app_.conversationsModel_->isConversationModeCompatible(mode);
}

void AppModel::Hosts::releaseNewChatMode() { app_.conversationsModel_->releaseNewChatMode(); }

void AppModel::Hosts::startComputerWork(const std::string& prompt, AgentEffort effort,
                                        const TessalResponseIdentity& response) {
    app_.computerWorkRuns_->startComputerWork(prompt, effort, response);
}

TessalMacWorkRun AppModel::Hosts::makeMacWorkRun(const TessalMacWorkContext& context,
                                                 const TessalResponseIdentity& response, std::stop_token cancel) {
    return app_.computerWorkRuns_->makeMacWorkRun(context, response, std::move(cancel));
}

void AppModel::Hosts::stopComputerWork() { app_.computerWorkRuns_->stopComputerWork(); }

const std::string& AppModel::Hosts::sendDraft() const { return app_.sending_->sendDraft(); }

void AppModel::Hosts::send() { app_.sending_->send(); }

void AppModel::Hosts::stopGeneration() { app_.sending_->stopGeneration(); }

void AppModel::Hosts::updateMessage(const Uuid& conversationID, const Uuid& messageID, const std::string& content) {
    app_.sending_->updateMessage(conversationID, messageID, content);
}

void AppModel::Hosts::recordActivity(const std::string& title, const std::optional<std::string>& detail,
                                     const Uuid& conversationID, const Uuid& messageID) {
    app_.sending_->recordActivity(title, detail, conversationID, messageID);
}

void AppModel::Hosts::finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                                       const std::optional<std::string>& detail) {
    app_.sending_->finishGeneration(generationID, state, detail);
}

}  // namespace tessal
