#pragma once

// The application's part in the folder tools: approving a folder before it is created
// and moving the conversation to another project. Both hooks are called on the run's
// thread, must return at once and answer later through their one-shot reply, from any
// thread; the run stops waiting when it is cancelled, and a late answer is ignored.

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <variant>

#include "Platform/OneShotGate.h"

namespace tessal {

class DevelopmentWorkspace;

struct TessalDevelopmentFolderAccess {
    // Answers whether the folder at the URL may be created.
    using ApproveCreation = std::function<void(const std::filesystem::path& folder, OneShotReply<bool> reply)>;
    // Moves the conversation to the project of `workspace`; answers once it has moved,
    // or fails the reply with the reason when it did not.
    using OpenProject =
        std::function<void(std::shared_ptr<DevelopmentWorkspace> workspace, OneShotReply<std::monostate> reply)>;

    ApproveCreation approveCreation;
    OpenProject openProject;

    TessalDevelopmentFolderAccess(ApproveCreation approveCreation, OpenProject openProject)
        : approveCreation(std::move(approveCreation)), openProject(std::move(openProject)) {}
};

}  // namespace tessal
