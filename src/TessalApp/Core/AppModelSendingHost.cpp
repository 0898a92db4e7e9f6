// What the send pipeline asks of the application model.

#include "TessalApp/Automation/TessalComputerWorkRuns.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace tessal {

// The chat goes into the list first, so its ID already belongs to a listed chat when it is
// selected and then registered in the sidebar. It is announced at once, unlike
// insertChatBeforeSave, which announces after the save.
void AppModel::Hosts::openNewChat(const Conversation& chat) {
    app_.insertChat(chat, ChatAnnouncement::now);
    setSelectedChatID(chat.id);
    registerSidebarChat(chat.id);
}

// Returned by value, so the caller holds its own copy and a later change of the loader does not
// reach it.
std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> AppModel::Hosts::skillLoader() const {
    return app_.skillContextLoader;
}

void AppModel::Hosts::announceInstalledSkills() { app_.parts_->integrations->announceInstalledSkills(); }

bool AppModel::Hosts::isChatModeCompatible(ComposerMode mode) const {
    return app_.parts_->conversationsModel->isChatModeCompatible(mode);
}

void AppModel::Hosts::startComputerWork(const std::string& prompt, AgentEffort effort,
                                        const TessalResponseIdentity& response) {
    app_.parts_->computerWorkRuns->startComputerWork(prompt, effort, response);
}

// The caller keeps the source of the stop token and cancels through it. The token is moved on,
// while the context and response are only borrowed for the call.
TessalMacWorkRun AppModel::Hosts::makeMacWorkRun(const TessalMacWorkContext& context,
                                                 const TessalResponseIdentity& response, std::stop_token cancel) {
    return app_.parts_->computerWorkRuns->makeMacWorkRun(context, response, std::move(cancel));
}

void AppModel::Hosts::stopComputerWork() { app_.parts_->computerWorkRuns->stopComputerWork(); }

// Hands on a reference to text that this host does not own. Copy it if it has to outlive a change
// to the draft.
const std::string& AppModel::Hosts::sendDraft() const { return app_.parts_->sending->sendDraft(); }

void AppModel::Hosts::send() { app_.parts_->sending->send(); }

void AppModel::Hosts::stopGeneration() { app_.parts_->sending->stopGeneration(); }

// The generation ID travels with the outcome, so the sending model is told which generation ended;
// detail may be absent.
void AppModel::Hosts::finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                                       const std::optional<std::string>& detail) {
    app_.parts_->sending->finishGeneration(generationID, state, detail);
}

}  // namespace tessal
