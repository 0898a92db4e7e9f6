#pragma once

// A folder of the sidebar that the user made, at the top level or inside another folder.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

struct SidebarFolder {
    Uuid id;
    std::string name;
    std::optional<Uuid> parentID;  // absent at the top level

    // Names compare under canonical equivalence.
    friend bool operator==(const SidebarFolder& a, const SidebarFolder& b);
};

void to_json(Json& json, const SidebarFolder& folder);
void from_json(const Json& json, SidebarFolder& folder);

}  // namespace tessal
