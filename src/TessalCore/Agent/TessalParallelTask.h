#pragma once

// One read-only research or review task that the agent hands to a parallel helper run:
// a short unique name and the focused question, both trimmed.

#include <string>
#include <utility>

namespace tessal {

struct TessalParallelTask {
    std::string name;
    std::string prompt;

    TessalParallelTask() = default;
    TessalParallelTask(std::string name, std::string prompt) : name(std::move(name)), prompt(std::move(prompt)) {}

    bool operator==(const TessalParallelTask&) const = default;
};

}  // namespace tessal
