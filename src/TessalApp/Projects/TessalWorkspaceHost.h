#pragma once

// What the open project's events, its revert and the opening of chosen folders need of
// the rest of the application: whether it quits, the selected chat, whether scheduled
// work or an attachment import runs, the model selection's gate, a new chat, and the
// selection, loading and refresh of a project folder.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    virtual bool canManageModelSelection() const = 0;
    virtual bool isImportingAttachments() const = 0;
    virtual void newConversation() = 0;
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
