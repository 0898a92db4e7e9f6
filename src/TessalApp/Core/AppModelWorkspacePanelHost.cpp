/*
 * Answers the panel's side-chat question with the application model's own check.
 */
#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::Hosts::canOpenPanelSideChat(const Uuid& conversationID) const {
    return app_.canCreateSideChat(conversationID);
}

}  // namespace tessal
