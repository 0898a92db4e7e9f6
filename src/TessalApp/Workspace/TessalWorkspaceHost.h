#pragma once

// What the open project's events, its revert, the opening of chosen folders and the
// adoption of the agent's folder need of the rest of the application: stopping the reply,
// the sidebar's organisation, whether scheduled work runs, the model selection's gate,
// a new chat, and the selection and loading of a project folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalCore/Organisation/SidebarOrganization.h"

namespace tessal {

class DevelopmentWorkspace;
class ProjectWorkspace;

class TessalWorkspaceHost {
public:
    virtual ~TessalWorkspaceHost() = default;
    // Stops the reply that runs in the foreground only, when the open folder changes.
    virtual void stopGeneration() = 0;
    // Applies `change` to a copy of the organisation, saves and publishes it; false
    // when that failed and nothing changed.
    virtual bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) = 0;
    // Whether a scheduled task's run executes now.
    virtual bool isScheduledTaskExecuting() const = 0;
    virtual bool canManageModelSelection() const = 0;
    virtual void startNewChat() = 0;
    // Shows `folder` as loading and returns the selection's token.
    virtual Uuid prepareWorkspaceSelection(const std::filesystem::path& folder,
                                           const std::optional<std::string>& projectPath) = 0;
    // Opens `folder` unless a newer selection, another chat or the shut-down got there
    // first; `done` runs on the main thread when the load has ended.
    virtual void loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid> expectedConversationID,
                                     std::optional<Uuid> expectedSelectionID, std::optional<std::string> projectPath,
                                     std::function<void()> done) = 0;
};

}  // namespace tessal
