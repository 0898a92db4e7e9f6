#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// The agent's changes to one project file: the text before its first change (absent
// when the agent created the file), the text it last wrote, and the diff between them.
// The id stays the same across later edits of the path and across moves.
struct DevelopmentChange {
    Uuid id;
    std::string path;
    std::optional<std::string> before;
    std::string after;
    std::string unifiedDiff;

    bool operator==(const DevelopmentChange&) const = default;
};

// Keys in alphabetical order, "after", "before" (only when present), "id", "path",
// "unifiedDiff", so that the change history file, which sorts its keys, is this
// encoding as it stands.
void to_json(Json& json, const DevelopmentChange& change);
void from_json(const Json& json, DevelopmentChange& change);

}  // namespace tessal
