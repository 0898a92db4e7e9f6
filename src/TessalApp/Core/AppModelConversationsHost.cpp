// The application's side of the chats' view operations: forwards to the foreground run,
// the send pipeline, the open project, the queue and the derived values.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::leaveForegroundChat() { sending_->leaveForegroundConversation(); }

void AppModel::derivedStateChanged() { bumpRevision(); }

void AppModel::chatsChanged() { emit conversationsChanged(); }

bool AppModel::canQueueFollowUp() const { return queue_->canAcceptFollowUp(); }

}  // namespace tessal
