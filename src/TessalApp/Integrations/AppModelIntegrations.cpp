// The application model's side of the integrations: when the review may be shown, and
// what a prompt's skills are loaded for.

#include "Platform/StoragePaths.h"
#include "TessalApp/Core/AppModel.h"

namespace tessal {

TessalSkillContextRequest AppModel::skillContextRequest(const std::string& prompt, ComposerMode mode) const {
    TessalSkillContextRequest request;
    request.prompt = prompt;
    request.homeDirectory = StoragePaths::homeDirectory();
    request.projectDirectory = workspaceState_->workspaceURL();
    request.mode = mode;
    request.setup = TessalSkillSetupConfiguration::current(
        workspaceState_->developmentWorkspace ? mode : ComposerMode::chat, *preferences_);
    return request;
}

bool AppModel::canPresentMCPReview() const {
    if (isShuttingDown_ || !mcpConnections_) return false;
    const auto& review = mcpConnections_->pendingReview();
    if (!review) return false;
    // A review of the plug-ins screen has no response behind it.
    if (!review->owner) return true;
    const auto& owner = *review->owner;
    return selectedConversationID_ == owner.conversationID &&
           isResponseActivityLive(owner.conversationID, owner.messageID);
}

}  // namespace tessal
