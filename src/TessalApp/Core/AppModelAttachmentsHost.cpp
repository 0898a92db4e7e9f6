// What the composer's attachments ask of the application model.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::Hosts::attachmentsModeCompatible(ComposerMode mode) const {
    return app_.conversationsModel_->isConversationModeCompatible(mode);
}

const std::optional<std::string>& AppModel::Hosts::attachmentsStatusMessage() const { return app_.statusMessage(); }

void AppModel::Hosts::attachmentsSetStatusMessage(std::optional<std::string> message) {
    setStatusMessage(std::move(message));
}

void AppModel::Hosts::attachmentsSetErrorMessage(std::optional<std::string> message) {
    setErrorMessage(std::move(message));
}

void AppModel::Hosts::attachmentsClearError() { setWorkspaceError(std::nullopt); }

}  // namespace tessal
