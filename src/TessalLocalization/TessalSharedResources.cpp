/*
 * Finds a resource bundle on disk by trying a fixed series of folders, and keeps the localization
 * layer's bundle for the whole process. The first folder that opens wins, so an installed copy
 * takes precedence over the build-time one. Failure to find any ends the process, so callers need
 * not handle a missing bundle.
 */
#include "TessalLocalization/TessalSharedResources.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/Immortal.h"
#include "Platform/ResourceBundle.h"

#ifndef TESSAL_RESOURCE_DIR
#define TESSAL_RESOURCE_DIR ""
#endif

namespace tessal {

namespace {

// The build-time resource folder; tests point it elsewhere through the environment.
std::filesystem::path buildTimeResourceDirectory() {
    // A variable that is set but empty counts as unset, so it cannot replace the build-time folder
    // with an empty path.
    if (const char* overridden = std::getenv("TESSAL_RESOURCE_DIR"); overridden && *overridden) {
        return overridden;
    }
    return TESSAL_RESOURCE_DIR;
}

}  // namespace

std::shared_ptr<const ResourceBundle> loadTessalResourceBundle(std::string_view bundleName) {
    const std::filesystem::path name{std::string(bundleName)};
    // An empty result means the folder is unknown. Both lookups relative to it are then skipped,
    // as they would otherwise search relative to the working directory.
    const std::filesystem::path executableFolder = ResourceBundle::executableDirectory();
    if (!executableFolder.empty()) {
        // For an executable in /opt/tessal/bin this looks in /opt/tessal/bin/../share/tessal, that
        // is /opt/tessal/share/tessal.
        if (auto bundle = ResourceBundle::open(executableFolder / ".." / "share" / "tessal" / name)) {
            return bundle;
        }
    }
    const std::filesystem::path besideExecutable = executableFolder / name;
    if (!executableFolder.empty()) {
        if (auto bundle = ResourceBundle::open(besideExecutable)) {
            return bundle;
        }
    }
    const std::filesystem::path buildTime = buildTimeResourceDirectory() / name;
    if (auto bundle = ResourceBundle::open(buildTime)) {
        return bundle;
    }
    const std::string message =
        "could not load resource bundle: from " + besideExecutable.string() + " or " + buildTime.string();
    std::fprintf(stderr, "%s\n", message.c_str());
    // abort does not promise to flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

const TessalLocalizedBundle& TessalSharedResources::current() {
    // The static reference is set up on the first call, and concurrent first callers wait for it.
    // A missing bundle therefore stops the process at the first text lookup, not at start-up.
    static const auto& bundle =
        immortal<TessalLocalizedBundle>(loadTessalResourceBundle("Tessal_TessalLocalization.bundle"));
    return bundle;
}

}  // namespace tessal
