/*
 * Builds a list of candidate interpreters, takes the first that is an executable non-directory,
 * then checks that path and the file its links lead to. A configured path is the sole candidate,
 * so a wrong setting fails instead of falling back to another interpreter.
 */
#include "TessalCore/Office/TessalOfficeConfiguration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "Platform/StoragePaths.h"
#include "Platform/Text.h"
#include "TessalCore/Office/TessalOfficeError.h"

namespace tessal {

std::filesystem::path TessalOfficeConfiguration::resolvedExecutable() const {
    std::string configured = text::trimmed(pythonExecutable);
    std::vector<std::string> candidates;
    if (!configured.empty()) {
        candidates.push_back(configured);
    } else {
        auto runtime = StoragePaths::storageRoot() / "OfficeRuntime" / "bin";
        candidates = {(runtime / "python3").string(), (runtime / "python").string(), "/usr/local/bin/python3",
                      "/usr/bin/python3"};
    }
    const std::string* chosen = nullptr;
    for (const auto& candidate : candidates) {
        struct stat info {};
        if (::access(candidate.c_str(), X_OK) == 0 && ::stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            chosen = &candidate;
            break;
        }
    }
    if (!chosen || !text::startsWith(*chosen, "/") || chosen->size() > 4096 ||
        text::containsControlCharacters(*chosen)) {
        throw TessalOfficeError(setupMessage);
    }
    std::filesystem::path path(*chosen);
    auto target = std::filesystem::canonical(path);
    // The name test applies to the link's target: python3 leading to python3.12 passes, python3
    // leading to a differently named program does not.
    if (!std::filesystem::is_regular_file(target) ||
        !text::startsWith(text::lowercased(target.filename().string()), "python")) {
        throw TessalOfficeError(setupMessage);
    }
    // A virtual environment's interpreter finds its packages through the path it was started by,
    // so the target is not returned.
    return path.lexically_normal();
}

}  // namespace tessal
