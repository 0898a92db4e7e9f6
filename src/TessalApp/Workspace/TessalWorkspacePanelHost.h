#pragma once

// What the side panel and the workspace tools need of the rest of the application: whether
// a side chat may be opened from a chat.

#include "Platform/Uuid.h"

namespace tessal {

class TessalWorkspacePanelHost {
public:
    virtual ~TessalWorkspacePanelHost() = default;
    virtual bool canOpenSideChatFrom(const Uuid& id) const = 0;
};

}  // namespace tessal
