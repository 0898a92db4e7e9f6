#pragma once

// Names one assistant response: its chat and its assistant message. What a notification
// about a reply, or about a request waiting on one, points to; the whole identity of a
// notification is TessalNotificationID.

#include <cstddef>
#include <functional>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalNotificationResponseID {
    Uuid conversationID;
    Uuid responseID;

    bool operator==(const TessalNotificationResponseID&) const = default;
};

}  // namespace tessal

template <>
struct std::hash<tessal::TessalNotificationResponseID> {
    std::size_t operator()(const tessal::TessalNotificationResponseID& id) const noexcept;
};
