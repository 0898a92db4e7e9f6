#pragma once

// What the side panel and the workspace tools need of the rest of the application:
// whether it is quitting, the selected chat, and whether a side chat may be opened from
// a chat.

#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

class TessalWorkspacePanelHost {
public:
    virtual ~TessalWorkspacePanelHost() = default;
    virtual bool isQuitting() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual bool canOpenPanelSideChat(const Uuid& conversationID) const = 0;
};

}  // namespace tessal
