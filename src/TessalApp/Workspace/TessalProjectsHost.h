#pragma once

// What the projects' view operations need of the rest of the application: opening a folder
// in a new chat, whether a project's source folders may change, and the approval mode's
// gate and choice.

#include <filesystem>
#include <string>

#include "Platform/Uuid.h"
#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"
#include "TessalCore/Tools/CommandApproval.h"

namespace tessal {

struct Conversation;

class TessalProjectsHost {
public:
    virtual ~TessalProjectsHost() = default;
    // Opens a chosen folder as its own project in a new chat, unless it is loaded already.
    virtual void openChosenProjectFolder(const std::filesystem::path& folder) = 0;
    // Starts a new chat and loads `folder` (standardized) as a source folder of `projectPath`.
    virtual void loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) = 0;
    virtual bool canEditProjectSourceFolders(const std::string& projectPath) const = 0;
    virtual bool canChangeProjectApprovalMode() const = 0;
    virtual void applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) = 0;
};

}  // namespace tessal
