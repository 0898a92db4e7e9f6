#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

const Conversation* AppModel::Hosts::overviewSelectedConversation() const { return selectedConversation(); }

void AppModel::Hosts::openOverviewFilePreview(const std::string& path) { app_.projects_->openProjectFile(path); }

void AppModel::Hosts::openOverviewActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                                                const std::optional<Uuid>& subagentID) {
    app_.activity_->openActivity(conversationID, messageID, subagentID, std::nullopt);
}

}  // namespace tessal
