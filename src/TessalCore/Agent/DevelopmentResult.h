#pragma once

// What a development run hands back when it finishes or pauses: the model it used, the
// final text, the files it changed, the commands it ran, how many rounds it took, and
// whether its answer was accepted and verified.

#include <cstdint>
#include <string>
#include <vector>

#include "Development/Commands/CommandResult.h"

namespace tessal {

struct DevelopmentResult {
    std::string model;
    std::string finalMessage;
    // Project-relative paths, in the order of the workspace's change list.
    std::vector<std::string> changedFiles;
    // In the order the commands ended.
    std::vector<CommandResult> commands;
    std::int64_t steps = 0;
    // False after every pause and every unverified finish.
    bool isComplete = false;

    bool operator==(const DevelopmentResult&) const = default;
};

}  // namespace tessal
