/*
 * Holds a forced tool choice as two nested value types that compare member by member.
 */
#pragma once

// A forced tool choice: {"type": type, "function": {"name": name}}.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"

namespace tessal {

struct TessalCompatibleToolSelection {
    std::string name;

    bool operator==(const TessalCompatibleToolSelection&) const = default;
};

struct TessalCompatibleToolChoice {
    std::string type;
    TessalCompatibleToolSelection function;

    bool operator==(const TessalCompatibleToolChoice&) const = default;
};

// Declared in the namespace of their types, because nlohmann finds to_json by argument-dependent
// lookup.
void to_json(Json& json, const TessalCompatibleToolSelection& selection);
void to_json(Json& json, const TessalCompatibleToolChoice& choice);

}  // namespace tessal
