#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Development/Office/TessalOfficeArtifact.h"

namespace tessal {

// What to publish into the project: one file at `path`, or (with `isDirectory`) a new
// folder at `path` holding the artifacts under their own names.
struct TessalOfficePublication {
    std::string path;  // relative to the project root
    std::vector<TessalOfficeArtifact> artifacts;
    bool isDirectory = false;

    TessalOfficePublication() = default;
    TessalOfficePublication(std::string path, std::vector<TessalOfficeArtifact> artifacts, bool isDirectory)
        : path(std::move(path)), artifacts(std::move(artifacts)), isDirectory(isDirectory) {}

    bool operator==(const TessalOfficePublication&) const = default;
};

}  // namespace tessal
