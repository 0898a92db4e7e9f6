#pragma once

// The application's part in the folder tools: approving a folder before it is created
// and moving the conversation to another project. Both callbacks may be called from
// any thread and block until they answer.

#include <filesystem>
#include <functional>
#include <utility>

namespace tessal {

class DevelopmentWorkspace;

struct TessalDevelopmentFolderAccess {
    // Whether the folder at the URL may be created.
    std::function<bool(const std::filesystem::path& folder)> approveCreation;
    // Moves the conversation to the project of `workspace`; throws when it did not move.
    std::function<void(DevelopmentWorkspace& workspace)> openProject;

    TessalDevelopmentFolderAccess(std::function<bool(const std::filesystem::path&)> approveCreation,
                                  std::function<void(DevelopmentWorkspace&)> openProject)
        : approveCreation(std::move(approveCreation)), openProject(std::move(openProject)) {}
};

}  // namespace tessal
