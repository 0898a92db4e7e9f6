#include "TessalApp/Core/AppModel.h"

namespace tessal {

const std::optional<Uuid>& AppModel::overviewSelectedConversationID() const { return selectedConversationID_; }

const Conversation* AppModel::overviewSelectedConversation() const { return selectedConversation(); }

void AppModel::openOverviewFilePreview(const std::string& path) { projects_->openProjectFile(path); }

void AppModel::openOverviewActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                                         const std::optional<Uuid>& subagentID) {
    activity_->openActivity(conversationID, messageID, subagentID, std::nullopt);
}

}  // namespace tessal
