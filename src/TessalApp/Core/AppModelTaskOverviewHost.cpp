/*
 * Forwards two requests, one to open a project file and one to show a response's activity.
 */
#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::Hosts::openProjectFile(const std::string& path) { app_.parts_->projects->openProjectFile(path); }

void AppModel::Hosts::openActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                                        const std::optional<Uuid>& subagentID) {
    // Takes an optional subagent, whereas the two-argument overload always passes none.
    app_.parts_->activity->openActivity(conversationID, messageID, subagentID, std::nullopt);
}

}  // namespace tessal
