#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"

namespace tessal {

// One listed project file: its path relative to the project root ("/" between
// components) and its size in bytes (0 when unknown).
struct DevelopmentFile {
    std::string path;
    std::int64_t size = 0;

    const std::string& id() const { return path; }
    // The last path component.
    std::string name() const;

    bool operator==(const DevelopmentFile&) const = default;
};

void to_json(Json& json, const DevelopmentFile& file);
void from_json(const Json& json, DevelopmentFile& file);

}  // namespace tessal
