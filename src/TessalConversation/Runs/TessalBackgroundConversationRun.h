#pragma once

// A response that goes on in the background after the user left its chat.

#include <optional>

#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalForegroundRunRoute.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

struct TessalBackgroundConversationRun {
    TessalResponseIdentity response;
    std::optional<Uuid> balanceConnectionID;
    TessalForegroundRunRoute route;
    bool isDeveloping = false;

    bool operator==(const TessalBackgroundConversationRun&) const = default;
};

}  // namespace tessal
