#pragma once

// What the task overview needs of the rest of the application: the selected chat, and
// the file preview and the activity panel it opens.

#include <optional>
#include <string>

#include "Platform/Uuid.h"

namespace tessal {

struct Conversation;

class TessalTaskOverviewHost {
public:
    virtual ~TessalTaskOverviewHost() = default;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    // The selected chat, or null.
    virtual const Conversation* overviewSelectedConversation() const = 0;
    // Shows the project file at `path` in the inspector's preview.
    virtual void openOverviewFilePreview(const std::string& path) = 0;
    // Tracks a reply's activity (or one helper's) in the activity panel.
    virtual void openOverviewActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                                           const std::optional<Uuid>& subagentID) = 0;
};

}  // namespace tessal
