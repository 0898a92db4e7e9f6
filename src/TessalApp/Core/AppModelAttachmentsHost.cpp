// What the composer's attachments ask of the application model.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::attachmentsModeCompatible(ComposerMode mode) const {
    return conversationsModel_->isConversationModeCompatible(mode);
}

const std::optional<std::string>& AppModel::attachmentsStatusMessage() const { return statusMessage(); }

void AppModel::attachmentsSetStatusMessage(std::optional<std::string> message) { setStatusMessage(std::move(message)); }

void AppModel::attachmentsSetErrorMessage(std::optional<std::string> message) { setErrorMessage(std::move(message)); }

void AppModel::attachmentsClearError() { setWorkspaceError(std::nullopt); }

}  // namespace tessal
