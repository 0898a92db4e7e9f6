// What the follow-up queue asks of the application model.

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

bool AppModel::Hosts::canAcceptCompactionCommand() const {
    return app_.parts_->conversationsModel->canAcceptCompactionCommand();
}

void AppModel::Hosts::sendQueued(const std::string& prompt) { app_.parts_->sending->sendQueued(prompt); }

std::string AppModel::Hosts::draftPrompt() const { return app_.parts_->sending->conversationDraftPrompt(); }

// The sending model decides the result, and the fallback text is handed to it untouched.
std::optional<std::string> AppModel::Hosts::promptLengthError(const std::string& prompt,
                                                              const std::string& fallback) const {
    return app_.parts_->sending->conversationPromptLengthError(prompt, fallback);
}

// Gathers the request from the current state at the moment of the call: the workspace's URL,
// whether a development workspace is present (only the yes or no is passed, not the object) and
// the preferences. The preferences pointer is dereferenced, so it must be set by then. A later
// change of workspace needs a new request.
TessalSkillContextRequest AppModel::Hosts::skillContextRequest(const std::string& prompt, ComposerMode mode) const {
    return TessalSkillContextLoader::request(prompt, mode, app_.parts_->workspaceState->workspaceURL(),
                                             app_.parts_->workspaceState->developmentWorkspace != nullptr,
                                             *app_.parts_->preferences);
}

}  // namespace tessal
