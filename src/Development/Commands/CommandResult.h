#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// A Git entry (".git", or the HEAD of a folder Git would take for a repository) that a
// command created in the project, renamed aside so that no later Git run reads it.
struct DisabledGitEntry {
    std::string path;     // relative to the project root
    std::string movedTo;  // relative to the project root; empty when it could not be moved

    bool operator==(const DisabledGitEntry&) const = default;
};

// What one sandboxed command did.
struct CommandResult {
    Uuid id;
    std::string command;
    std::int32_t exitCode = 0;
    std::string output;
    bool timedOut = false;
    bool truncated = false;                            // the output was cut to its limit
    double duration = 0;                               // seconds
    std::vector<DisabledGitEntry> disabledGitEntries;  // written only when there are any

    bool succeeded() const { return exitCode == 0 && !timedOut; }

    bool operator==(const CommandResult&) const = default;
};

void to_json(Json& json, const CommandResult& result);
void from_json(const Json& json, CommandResult& result);

}  // namespace tessal
