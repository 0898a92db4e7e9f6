#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Development/Office/TessalOfficePublication.h"

namespace tessal {

// How the Office tools read inputs from a project and publish new outputs into it: paths
// are relative, walked through folder descriptors without following links, and nothing
// that exists is ever replaced (outputs go through a hidden temporary entry, are flushed
// and then take their name by an exclusive rename). A plain value; every call opens the
// root again. Refusals are DevelopmentError; cancellation and failed reads or writes of
// file content pass through.
class TessalOfficeWorkspace {
public:
    explicit TessalOfficeWorkspace(std::filesystem::path rootURL) : rootURL_(std::move(rootURL)) {}

    const std::filesystem::path& rootURL() const { return rootURL_; }

    // The bytes of a regular file of at most 64 MiB.
    std::string snapshot(const std::string& path) const;
    // Throws unless `path` could become a new output (its parent exists, it does not).
    void validateDestination(const std::string& path) const;
    // Writes the artifacts at their new path; returns the published paths relative to
    // the root, in artifact order. All or nothing.
    std::vector<std::string> publish(const TessalOfficePublication& publication) const;

private:
    std::filesystem::path rootURL_;
};

}  // namespace tessal
