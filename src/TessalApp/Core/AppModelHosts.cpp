// The application model's own operations, as the features' hosts name them.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::Hosts::setSelectedConversationID(std::optional<Uuid> id) {
    app_.setSelectedConversationID(std::move(id));
}

bool AppModel::Hosts::saveHistory() { return app_.saveHistory(); }

void AppModel::Hosts::setErrorMessage(std::optional<TessalShownText> message) {
    app_.setErrorMessage(std::move(message));
}

void AppModel::Hosts::setStatusMessage(std::optional<TessalShownText> message) {
    app_.setStatusMessage(std::move(message));
}

bool AppModel::Hosts::isRunningScheduledTask() const { return app_.isRunningScheduledTask(); }

void AppModel::Hosts::selectConversationID(std::optional<Uuid> id, bool loadProject) {
    app_.selectConversationID(std::move(id), loadProject);
}

bool AppModel::Hosts::canSend() const { return app_.conversationsModel_->canSend(); }

const Conversation* AppModel::Hosts::selectedConversation() const { return app_.selectedConversation(); }

void AppModel::Hosts::requestHistorySave() { app_.requestHistorySave(); }

void AppModel::Hosts::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events,
                                             const Uuid& conversationID, const Uuid& messageID) {
    app_.handleTrackedRunEvents(events, conversationID, messageID);
}

std::optional<std::string> AppModel::Hosts::sidebarActiveProjectPath() const { return app_.sidebarActiveProjectPath(); }

const std::shared_ptr<TessalWebAccessing>& AppModel::Hosts::webAccess() const { return app_.webAccess(); }

bool AppModel::Hosts::historyIsWritable() const { return app_.historyIsWritable(); }

bool AppModel::Hosts::forceConversationNextSend() const { return app_.forceConversationNextSend(); }

void AppModel::Hosts::setForceConversationNextSend(bool force) { app_.setForceConversationNextSend(force); }

bool AppModel::Hosts::isImportingAttachments() const { return app_.isImportingAttachments(); }

bool AppModel::Hosts::routeChatHandoffIfRequested() { return app_.routeChatHandoffIfRequested(); }

Conversation* AppModel::Hosts::conversation(const Uuid& id) { return app_.conversation(id); }

ChatMessage* AppModel::Hosts::message(const Uuid& conversationID, const Uuid& messageID) {
    return app_.message(conversationID, messageID);
}

void AppModel::Hosts::conversationChanged(const Uuid& conversationID) { app_.conversationChanged(conversationID); }

bool AppModel::Hosts::canAcceptConversationMessage(ComposerMode mode) const {
    return app_.conversationsModel_->canAcceptConversationMessage(mode);
}

std::optional<std::string> AppModel::Hosts::linkedChatContext(std::string_view text,
                                                              const Uuid& excludingConversationID) const {
    return app_.linkedChats_->referenceContext(text, excludingConversationID);
}

}  // namespace tessal
