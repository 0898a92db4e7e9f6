#pragma once

// What a chat's menus may offer now: its title and pin state for the labels, and
// whether it may be left, continued elsewhere or archived. The chat actions build it
// (`availability`); a chat with none (quitting, unknown, archived) offers no actions.

#include <string>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalChatActionNavigationAvailability {
    // False while the chat has a live response, unsent composer content or queued messages.
    bool canContinue = false;
    bool canArchive = false;

    bool operator==(const TessalChatActionNavigationAvailability&) const = default;
};

struct TessalChatActionAvailability {
    Uuid conversationID;
    std::string title;
    bool isPinned = false;
    TessalChatActionNavigationAvailability navigation;

    bool operator==(const TessalChatActionAvailability&) const = default;
};

}  // namespace tessal
