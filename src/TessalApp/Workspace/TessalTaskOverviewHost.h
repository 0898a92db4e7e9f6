#pragma once

// What the task overview needs of the rest of the application: the file preview and the
// activity panel it opens.

#include <optional>
#include <string>

#include "Platform/Uuid.h"

namespace tessal {

class TessalTaskOverviewHost {
public:
    virtual ~TessalTaskOverviewHost() = default;
    // Shows the project file at `path` in the inspector's preview.
    virtual void openProjectFile(const std::string& path) = 0;
    // Tracks a reply's activity (or one helper's) in the activity panel.
    virtual void openActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                                   const std::optional<Uuid>& subagentID) = 0;
};

}  // namespace tessal
