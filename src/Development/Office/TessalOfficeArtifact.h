#pragma once

#include <string>
#include <utility>

namespace tessal {

// One output file of an Office operation, held in memory until it is published.
struct TessalOfficeArtifact {
    std::string name;  // one path component
    std::string data;  // the full content

    TessalOfficeArtifact() = default;
    TessalOfficeArtifact(std::string name, std::string data) : name(std::move(name)), data(std::move(data)) {}

    bool operator==(const TessalOfficeArtifact&) const = default;
};

}  // namespace tessal
