#pragma once

// The label that the user gave one project, keyed by the project's standardised path.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"

namespace tessal {

struct TessalSidebarProjectName {
    std::string path;
    std::string name;

    // Both texts compare under canonical equivalence.
    friend bool operator==(const TessalSidebarProjectName& a, const TessalSidebarProjectName& b);
};

void to_json(Json& json, const TessalSidebarProjectName& label);
void from_json(const Json& json, TessalSidebarProjectName& label);

}  // namespace tessal
