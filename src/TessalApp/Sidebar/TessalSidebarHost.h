#pragma once

// What the sidebar needs of the rest of the application: whether the history may be
// written, whether a side chat or a scheduled task runs, the chat and workspace changes that
// removing a project brings, and the setup of folders added to a project.

#include <filesystem>
#include <vector>

#include "Platform/Uuid.h"

namespace tessal {

class TessalSidebarHost {
public:
    virtual ~TessalSidebarHost() = default;
    virtual bool historyIsWritable() const = 0;
    virtual bool isSideChatAnswering(const Uuid& id) const = 0;
    virtual void startNewChat() = 0;
    virtual void clearWorkspace() = 0;
    // Writes the starter files into folders just added to a project, on a worker.
    virtual void initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) = 0;
};

}  // namespace tessal
