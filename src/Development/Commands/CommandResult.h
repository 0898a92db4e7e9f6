#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// What one sandboxed command did.
struct CommandResult {
    Uuid id;
    std::string command;
    std::int32_t exitCode = 0;
    std::string output;
    bool timedOut = false;
    bool truncated = false;  // the output was cut to its limit
    double duration = 0;     // seconds

    bool succeeded() const { return exitCode == 0 && !timedOut; }

    bool operator==(const CommandResult&) const = default;
};

void to_json(Json& json, const CommandResult& result);
void from_json(const Json& json, CommandResult& result);

}  // namespace tessal
