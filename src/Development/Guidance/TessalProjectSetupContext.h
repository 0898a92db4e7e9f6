#pragma once

// What the setup templates need to know about a project folder: its name and the root
// manifests found in it.

#include <filesystem>
#include <string>
#include <vector>

namespace tessal {

struct TessalProjectSetupContext {
    // The manifest names looked for at the root, in detection order.
    static const std::vector<std::string>& manifestNames();

    std::string projectName;
    std::vector<std::string> manifests;

    // Inspects the opened folder `descriptor` whose canonical path is `root`: the manifest
    // names that are regular files (never through a link), and the folder's name with
    // every control character replaced by one space. Throws TessalProjectSetupError.
    static TessalProjectSetupContext inspect(const std::filesystem::path& root, int descriptor);

    bool operator==(const TessalProjectSetupContext&) const = default;
};

}  // namespace tessal
