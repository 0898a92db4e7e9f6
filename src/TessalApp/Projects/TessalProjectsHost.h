#pragma once

// What the projects' view operations need of the rest of the application: whether it is
// quitting, opening a folder in a new chat, the active sidebar project, and the
// approval mode's gate.

#include <filesystem>
#include <optional>
#include <string>

#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"

namespace tessal {

class TessalProjectsHost {
public:
    virtual ~TessalProjectsHost() = default;
    virtual bool isProjectsQuitting() const = 0;
    // Opens a chosen folder as its own project in a new chat, unless it is loaded already.
    virtual void openChosenProjectFolder(const std::filesystem::path& folder) = 0;
    // Starts a new chat and loads `folder` (standardized) as a source folder of `projectPath`.
    virtual void loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) = 0;
    virtual std::optional<std::string> projectsActiveProjectPath() const = 0;
    virtual bool canEditProjectSourceFolders(const std::string& projectPath) const = 0;
    virtual bool canChangeProjectsApprovalMode() const = 0;
    virtual void applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) = 0;
};

}  // namespace tessal
