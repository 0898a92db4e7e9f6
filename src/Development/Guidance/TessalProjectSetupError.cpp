/*
 * Builds the readable message for a setup failure from the error number and the path.
 */
#include "Development/Guidance/TessalProjectSetupError.h"

#include <cstring>
#include <utility>

namespace tessal {

namespace {

std::string describe(int code, const std::string& path) {
    std::string reason = std::strerror(code);
    if (path.empty()) return "The project folder must be a local folder path: " + reason + ".";
    return "Could not set up \u201c" + path + "\u201d: " + reason + ".";
}

}  // namespace

// The base class is initialised first, so describe reads the path before it is moved into path_.
TessalProjectSetupError::TessalProjectSetupError(int code, std::string path)
    : Error(describe(code, path)), code_(code), path_(std::move(path)) {}

}  // namespace tessal
