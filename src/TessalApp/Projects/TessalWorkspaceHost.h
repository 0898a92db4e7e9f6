#pragma once

// What the open project's events and its revert need of the rest of the application:
// whether it quits, the selected chat, whether scheduled work runs, and the refresh of
// the open project's development listing.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

class DevelopmentWorkspace;

class TessalWorkspaceHost {
public:
    virtual ~TessalWorkspaceHost() = default;
    virtual bool isQuitting() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    // Whether a scheduled task's run executes now.
    virtual bool isScheduledTaskExecuting() const = 0;
    // Lists the open project's development files and changes again, latest wins.
    virtual void refreshProject() = 0;
    virtual void refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>& project,
                                         const std::optional<std::filesystem::path>& expectedURL,
                                         std::function<void()> done) = 0;
};

}  // namespace tessal
