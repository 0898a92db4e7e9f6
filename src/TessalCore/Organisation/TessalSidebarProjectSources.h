#pragma once

// The folders that make up one project (1 to 16, in the user's order), keyed by the
// project's standardised path, and the rule that checks and standardises such a list.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

struct TessalSidebarProjectSources {
    static constexpr std::size_t maximumFolderCount = 16;

    std::string path;
    std::vector<std::string> folders;

    // The source-folder rule: 1 to 16 absolute paths that pass the project-path tests,
    // standardised, no two equal after standardisation, in the given order. Throws
    // SidebarOrganizationError::invalidSourceFolders.
    static std::vector<std::string> normalizedFolders(const std::vector<std::string>& folders);

    // Path and folders (in order) compare under canonical equivalence.
    friend bool operator==(const TessalSidebarProjectSources& a, const TessalSidebarProjectSources& b);
};

void to_json(Json& json, const TessalSidebarProjectSources& sources);
void from_json(const Json& json, TessalSidebarProjectSources& sources);

}  // namespace tessal
