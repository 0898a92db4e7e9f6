// What the composer's attachments ask of the application model.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

std::optional<std::string> AppModel::Hosts::statusMessage() const { return app_.statusMessage(); }

void AppModel::Hosts::attachmentsClearError() { app_.setWorkspaceError(std::nullopt); }

}  // namespace tessal
