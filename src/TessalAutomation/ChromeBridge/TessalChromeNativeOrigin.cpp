/*
 * Checks who started the host before it talks to anyone. The caller's origin is reduced to an
 * extension identifier, then each manifest found in the browsers' folders is compared with that
 * origin and the running executable, and last the executable itself is checked. One manifest that
 * disagrees is enough to refuse, and so is finding none.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeNativeOrigin.h"

#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDirectory.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSession.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeManifest.h"

namespace tessal {
namespace {

constexpr std::string_view kScheme = "chrome-extension://";

[[noreturn]] void refuse() { throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidOrigin); }

// Whether something exists at `path`; a folder that is there but unsafe is refused
// later, when it is opened.
bool hasEntryAt(const std::filesystem::path& path) {
    try {
        return safe_file::linkStatus(path).has_value();
    } catch (const SafeFileError&) {
        return true;
    }
}

}  // namespace

std::optional<std::string> TessalChromeNativeOrigin::extensionID(const std::string& origin) {
    // The scheme has 19 characters, so an origin must have exactly 19 + 32 + 1 = 52. Checking this
    // first keeps the substr below in range and lets nothing follow the closing slash.
    if (origin.size() != kScheme.size() + 33 || !text::startsWith(origin, kScheme) || origin.back() != '/') {
        return std::nullopt;
    }
    std::string id = origin.substr(kScheme.size(), 32);
    if (!isChromeExtensionID(id)) return std::nullopt;
    return id;
}

std::string TessalChromeNativeOrigin::validate(const std::string& origin, const std::string& executable,
                                               const std::filesystem::path& home) {
    auto id = extensionID(origin);
    if (!id) refuse();
    // A path ending in a slash has no file name, which the last check of this method needs.
    if (!TessalChromeBridgeDirectory::isStandardPath(executable) || executable.back() == '/') refuse();

    std::size_t manifests = 0;
    for (const auto& folderPath : TessalChromeBridgePaths::manifestFolders(home)) {
        if (!hasEntryAt(folderPath)) continue;
        auto folder = TessalChromeBridgeDirectory::open(folderPath, false, false);
        auto data = folder.read(std::string(TessalChromeBridgePaths::manifestFileName));
        // A browser folder without this manifest is no error; it just does not count towards the
        // total below.
        if (!data) continue;
        auto manifest = TessalChromeBridgePolicy::decode<TessalChromeNativeManifest>(*data);
        // The whole list is compared, so a manifest that names the right origin beside a second
        // one is refused too.
        if (manifest.name != TessalChromeNativeManifest::hostName || manifest.type != "stdio" ||
            manifest.path != executable || manifest.allowed_origins != std::vector<std::string>{origin}) {
            refuse();
        }
        ++manifests;
    }
    if (manifests == 0) refuse();

    const std::filesystem::path executablePath(executable);
    auto folder = TessalChromeBridgeDirectory::open(executablePath.parent_path(), false, false);
    folder.validateExecutable(executablePath.filename().string());
    return *id;
}

}  // namespace tessal
