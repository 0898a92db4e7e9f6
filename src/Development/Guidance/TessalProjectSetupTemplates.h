#pragma once

// The starter files a new project gets (AGENTS.md, README.md, PLANS.md, .gitignore),
// adapted to the root manifests found in the folder.

#include <string>
#include <vector>

#include "Development/Guidance/TessalProjectSetupContext.h"

namespace tessal {

// One file to write, its path relative to the project root.
struct TessalProjectSetupFile {
    std::string path;
    std::string contents;

    bool operator==(const TessalProjectSetupFile&) const = default;
};

namespace TessalProjectSetupTemplates {

// AGENTS.md, README.md, PLANS.md and .gitignore, in this order.
std::vector<TessalProjectSetupFile> files(const TessalProjectSetupContext& context);
// "Detected root configuration: `a`, `b`. Inspect..." or the no-manifest sentence.
std::string manifestSentence(const std::vector<std::string>& manifests);

}  // namespace TessalProjectSetupTemplates
}  // namespace tessal
