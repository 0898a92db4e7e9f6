// The application's side of the chats' view operations: forwards to the foreground run,
// the send pipeline, the open project, the queue and the derived values.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::Hosts::leaveForegroundChat() { app_.parts_->sending->leaveForegroundConversation(); }

bool AppModel::Hosts::canQueueFollowUp() const { return app_.parts_->queue->canAcceptFollowUp(); }

}  // namespace tessal
