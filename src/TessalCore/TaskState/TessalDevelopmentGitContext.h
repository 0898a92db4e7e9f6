#pragma once

// Remembers, for one run, that the project folder is not a Git repository: from then
// on Git inspection commands are answered without running and the model gets a note.

#include <optional>
#include <string>
#include <string_view>

#include "Development/Commands/CommandResult.h"

namespace tessal {

struct TessalDevelopmentGitContext {
    bool repositoryUnavailable = false;

    // The note while the folder is known not to be a repository.
    std::optional<std::string> guidance() const;
    // The reply for a Git inspection command once the folder is known not to be one.
    std::optional<std::string> skipReason(std::string_view command) const;
    // True when `result` is the first proof that the folder is not a repository: a Git
    // inspection command that exited with 128 (not timed out) and printed
    // "fatal: not a git repository".
    bool observe(const CommandResult& result);
};

}  // namespace tessal
