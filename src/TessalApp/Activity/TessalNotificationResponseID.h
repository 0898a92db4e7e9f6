#pragma once

// Names the response whose approval or question waits: its chat and its assistant
// message. What the notification feed lists a waiting request under.

#include "Platform/Uuid.h"

namespace tessal {

struct TessalNotificationResponseID {
    Uuid conversationID;
    Uuid responseID;

    bool operator==(const TessalNotificationResponseID&) const = default;
};

}  // namespace tessal
