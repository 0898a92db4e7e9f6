// The application's side of the chats' view operations: forwards to the foreground run
// and the derived values.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::leaveForegroundChat() { leaveForegroundConversation(); }

void AppModel::derivedStateChanged() { bumpRevision(); }

}  // namespace tessal
