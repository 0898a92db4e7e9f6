#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

// A model that a connection offers. Its identity is its name.
struct LocalModel {
    std::string name;
    std::int64_t size = 0;  // bytes; 0 when not reported
    std::optional<std::string> parameterSize;
    std::optional<std::string> quantization;
    std::optional<std::vector<std::string>> capabilities;

    const std::string& id() const { return name; }
    bool operator==(const LocalModel&) const = default;
};

// JSON: "name", "size" required; "parameterSize", "quantization", "capabilities"
// written only when present (an empty capability list is written as []).
void to_json(Json& json, const LocalModel& model);
void from_json(const Json& json, LocalModel& model);

}  // namespace tessal
