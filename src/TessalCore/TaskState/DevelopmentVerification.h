#pragma once

// One verification command of a task as the run reports it: the command line, its exit
// status and whether it ran out of time.

#include <cstdint>
#include <string>

namespace tessal {

struct DevelopmentVerification {
    std::string command;
    std::int32_t exitCode = 0;
    bool timedOut = false;

    bool operator==(const DevelopmentVerification&) const = default;
};

}  // namespace tessal
