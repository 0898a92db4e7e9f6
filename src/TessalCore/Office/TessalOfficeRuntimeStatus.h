#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/Json.h"

namespace tessal {

// Whether local Office processing works with the configured interpreter, in one sentence.
struct TessalOfficeRuntimeStatus {
    bool isAvailable = false;
    std::string message;
    std::optional<std::string> pythonExecutable;

    bool operator==(const TessalOfficeRuntimeStatus&) const = default;
};

// {"isAvailable","message","pythonExecutable"?}
void to_json(Json& json, const TessalOfficeRuntimeStatus& status);

}  // namespace tessal
