#pragma once

#include <string>
#include <vector>

#include "Development/Office/TessalOfficeArtifact.h"

namespace tessal {

// The accepted output files of one helper run, in the helper's order, and its cleaned
// warnings (at most 20).
struct TessalOfficeProcessingResult {
    std::vector<TessalOfficeArtifact> artifacts;
    std::vector<std::string> warnings;

    bool operator==(const TessalOfficeProcessingResult&) const = default;
};

}  // namespace tessal
