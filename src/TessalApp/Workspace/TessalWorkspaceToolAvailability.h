#pragma once

// What the workspace's tools may offer at this moment: the project tools (changes,
// terminal, files) and the chat from which a side chat may be opened. A plain value the
// side panel's model computes on every read (TessalWorkspacePanelModel::toolAvailability).

#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalWorkspaceToolAvailability {
    bool projectToolsEnabled = false;
    std::optional<Uuid> sideChatConversationID;

    bool operator==(const TessalWorkspaceToolAvailability&) const = default;
};

}  // namespace tessal
