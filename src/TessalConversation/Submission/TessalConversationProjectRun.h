#pragma once

// The development workspace of an agent run that failed, carried into the failure
// handling so that the development state can be refreshed.

#include <filesystem>
#include <memory>
#include <optional>

namespace tessal {

class DevelopmentWorkspace;

struct TessalConversationProjectRun {
    std::shared_ptr<DevelopmentWorkspace> workspace;
    // The workspace location expected to be open at the refresh; none when not recorded.
    std::optional<std::filesystem::path> url;
};

}  // namespace tessal
