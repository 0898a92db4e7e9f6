/*
 * Writes the manifest that lets one extension start the host. The arguments and the host
 * executable are checked before the first write, so a refusal there leaves existing manifests as
 * they were. The manifest is encoded once and the same bytes go to each browser's folder. Its
 * fields must match what TessalChromeNativeOrigin::validate compares when the host starts.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeNativeRegistration.h"

#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDirectory.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSession.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeManifest.h"

namespace tessal {

void TessalChromeNativeRegistration::registerHost(const std::string& extensionID,
                                                  const std::filesystem::path& hostFolder,
                                                  const std::filesystem::path& home) {
    if (!isChromeExtensionID(extensionID)) throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidOrigin);
    std::string folderPath = hostFolder.string();
    if (!TessalChromeBridgeDirectory::isStandardPath(folderPath)) {
        throw TessalChromeBridgeError(TessalChromeBridgeError::Kind::invalidOrigin);
    }
    // A folder given as "/opt/tessal/" becomes "/opt/tessal", so the joined path has a single
    // slash; the host later compares this path as exact text. The root "/" stays as it is.
    if (folderPath.size() > 1 && folderPath.back() == '/') folderPath.pop_back();
    const std::string executable = std::string(TessalChromeBridgePaths::hostExecutableName);
    TessalChromeBridgeDirectory::open(folderPath, false, false).validateExecutable(executable);

    TessalChromeNativeManifest manifest;
    manifest.name = std::string(TessalChromeNativeManifest::hostName);
    manifest.description = "Tessal Chrome browser bridge";
    // For the root folder the prefix is empty, which gives "/" plus the name instead of two
    // slashes.
    manifest.path = (folderPath == "/" ? "" : folderPath) + "/" + executable;
    manifest.type = "stdio";
    manifest.allowed_origins = {"chrome-extension://" + extensionID + "/"};
    const std::string bytes = TessalChromeBridgePolicy::encode(manifest);

    for (const auto& folder : TessalChromeBridgePaths::manifestFolders(home)) {
        TessalChromeBridgeDirectory::open(folder, true, false)
            .write(std::string(TessalChromeBridgePaths::manifestFileName), bytes, true);
    }
}

}  // namespace tessal
