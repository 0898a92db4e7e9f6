// What the send pipeline asks of the application model.

#include "TessalApp/AgentTools/TessalComputerWorkRuns.h"
#include "TessalApp/Conversations/TessalConversationMessagesModel.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Handoff/TessalChatHandoffModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"

namespace tessal {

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

bool AppModel::isConversationModeLocked() const { return conversationsModel_->isConversationModeLocked(); }

bool AppModel::isConversationModeCompatible(ComposerMode mode) const {
    return conversationsModel_->isConversationModeCompatible(mode);
}

bool AppModel::canRunInSelectedConversation(ComposerMode mode) const {
    return conversationsModel_->canRunInSelectedConversation(mode);
}

void AppModel::releaseNewChatMode() { conversationsModel_->releaseNewChatMode(); }

void AppModel::startComputerWork(const std::string& prompt, AgentEffort effort,
                                 const TessalResponseIdentity& response) {
    computerWorkRuns_->startComputerWork(prompt, effort, response);
}

TessalMacWorkRun AppModel::makeMacWorkRun(const TessalMacWorkContext& context, const TessalResponseIdentity& response,
                                          std::stop_token cancel) {
    return computerWorkRuns_->makeMacWorkRun(context, response, std::move(cancel));
}

void AppModel::stopComputerWork() { computerWorkRuns_->stopComputerWork(); }

TessalChatHandoffToolContext AppModel::chatHandoffToolContext(const TessalResponseIdentity& response) const {
    return chatHandoff_->chatHandoffToolContext(response);
}

std::optional<TessalChatHandoffSelection> AppModel::conversationMoveDestination(std::string_view prompt) const {
    return chatHandoff_->conversationMoveDestination(prompt);
}

std::optional<TessalChatHandoffIntent> AppModel::chatHandoffIntent(std::string_view prompt) const {
    return chatHandoff_->chatHandoffIntent(prompt);
}

DevelopmentExternalResult AppModel::executeChatHandoffTool(const DevelopmentToolCall& call,
                                                           const TessalChatHandoffToolContext& context) {
    return chatHandoff_->executeChatHandoffTool(call, context);
}

bool AppModel::presentPendingChatHandoff(const Uuid& generationID, bool completed) {
    return chatHandoff_->presentPendingChatHandoff(generationID, completed);
}

void AppModel::dismissPendingChatHandoff(const Uuid& generationID) {
    chatHandoff_->dismissPendingChatHandoff(generationID);
}

void AppModel::adoptCreatedProject(std::shared_ptr<DevelopmentWorkspace> workspace, const Uuid& generationID,
                                   const Uuid& conversationID, OneShotReply<std::monostate> reply) {
    workspace_->adoptCreatedProject(std::move(workspace), generationID, conversationID, std::move(reply));
}

void AppModel::refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>& project,
                                       const std::optional<std::filesystem::path>& expectedURL,
                                       std::function<void()> done) {
    workspace_->refreshDevelopmentState(project, expectedURL, std::move(done));
}

void AppModel::send() { sending_->send(); }

void AppModel::stopGeneration() { sending_->stopGeneration(); }

void AppModel::updateMessage(const Uuid& conversationID, const Uuid& messageID, const std::string& content) {
    sending_->updateMessage(conversationID, messageID, content);
}

void AppModel::recordActivity(const std::string& title, const std::optional<std::string>& detail,
                              const Uuid& conversationID, const Uuid& messageID) {
    sending_->recordActivity(title, detail, conversationID, messageID);
}

void AppModel::finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                                const std::optional<std::string>& detail) {
    sending_->finishGeneration(generationID, state, detail);
}

}  // namespace tessal
