#pragma once

// One entry of the notification feed: its identity, its texts, when it happened and
// whether the user has read it. The feed is derived afresh on every read and never
// stored; to tell whether two entries are the same notification compare their `id`s,
// never the whole items (texts, dates and the read flag change between two reads).

#include <optional>
#include <string>

#include "Platform/Date.h"
#include "TessalApp/Notifications/TessalNotificationID.h"

namespace tessal {

// The texts of a feed entry: the conversation's or the task's title, a second line
// (may be empty), and the project folder it belongs to, if any.
struct TessalNotificationContent {
    std::string title;
    std::string preview;
    std::optional<std::string> projectPath;

    bool operator==(const TessalNotificationContent&) const = default;
};

struct TessalNotificationItem {
    TessalNotificationID id;
    TessalNotificationContent content;
    Date date;
    bool isRead = false;

    // A running response: listed, but never counted unread and never stored as read.
    bool isLive() const { return id.kind.isWorking(); }

    bool operator==(const TessalNotificationItem&) const = default;
};

}  // namespace tessal
