// The application model's own operations, as the features' hosts name them.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

// Goes straight to the application's setter. Leaving the foreground chat, clearing the draft and
// restoring the mode belong to selectChatID, which calls the same setter as one of its steps.
void AppModel::Hosts::setSelectedChatID(std::optional<Uuid> id) { app_.setSelectedChatID(std::move(id)); }

// An empty id shows the workspace and changes nothing else: the selected chat stays selected. Like
// the method it forwards to, this must run on the main executor.
void AppModel::Hosts::selectChatID(std::optional<Uuid> id, bool loadProject) {
    app_.selectChatID(std::move(id), loadProject);
}

bool AppModel::Hosts::canSend() const { return app_.parts_->conversationsModel->canSend(); }

void AppModel::Hosts::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events,
                                             const Uuid& conversationID, const Uuid& messageID) {
    app_.handleTrackedRunEvents(events, conversationID, messageID);
}

// Handed out by reference, so no owner is added; a caller that keeps the access beyond the call
// has to copy the shared pointer.
const std::shared_ptr<TessalWebAccessing>& AppModel::Hosts::webAccess() const { return app_.webAccess(); }

bool AppModel::Hosts::historyIsWritable() const { return app_.historyIsWritable(); }

bool AppModel::Hosts::isImportingAttachments() const { return app_.isImportingAttachments(); }

bool AppModel::Hosts::routeChatHandoffIfRequested() { return app_.routeChatHandoffIfRequested(); }

bool AppModel::Hosts::canAcceptChatMessage(ComposerMode mode) const {
    return app_.parts_->conversationsModel->canAcceptChatMessage(mode);
}

std::optional<std::string> AppModel::Hosts::linkedChatContext(std::string_view text,
                                                              const Uuid& excludingConversationID) const {
    return app_.parts_->linkedChats->referenceContext(text, excludingConversationID);
}

}  // namespace tessal
