#pragma once

// Registers TessalChromeHost with Chrome and Chromium for one extension, by writing the
// native-messaging manifest into both browsers' folders.

#include <filesystem>
#include <string>

namespace tessal {

class TessalChromeNativeRegistration {
public:
    // Writes ai.tessal.chrome.json, naming hostFolder + "/TessalChromeHost" and the one
    // origin of `extensionID`, into Chrome's and Chromium's NativeMessagingHosts folders
    // under `home` (made when missing), replacing an earlier manifest of the user.
    // `hostFolder` is an absolute, standard path without links (the application passes
    // its own executable's folder). Fails with TessalChromeBridgeError.
    static void registerHost(const std::string& extensionID, const std::filesystem::path& hostFolder,
                             const std::filesystem::path& home);
};

}  // namespace tessal
