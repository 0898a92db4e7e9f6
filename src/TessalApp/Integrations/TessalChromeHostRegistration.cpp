/*
 * Checks a pasted extension ID and the host executable, then hands both to the bridge's
 * registration. If either check fails, an error is thrown whose text is already meant for the
 * user, and the bridge is not called. Both checks can also be called alone and then only answer
 * yes or no.
 */
#include "TessalApp/Integrations/TessalChromeHostRegistration.h"

#include <sys/stat.h>
#include <unistd.h>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeRegistration.h"

namespace tessal {

namespace {

// Any kind but invalidExtensionID gets the missing-host text, so a new kind needs its own branch
// here.
std::string message(TessalChromeSetupError::Kind kind) {
    if (kind == TessalChromeSetupError::Kind::invalidExtensionID)
        return TessalAppText::string("chromeInvalidID",
                                     "Paste the 32-letter extension ID shown at chrome://extensions.");
    return TessalAppText::string("chromeMissingHost",
                                 "Install Tessal with its Chrome helper beside the application, then try again.");
}

}  // namespace

TessalChromeSetupError::TessalChromeSetupError(Kind kind) : std::runtime_error(message(kind)), kind_(kind) {}

bool TessalChromeHostRegistration::isValidExtensionID(const std::string& extensionID) {
    // The ID is not trimmed here: one trailing space makes 33 bytes and is refused.
    if (extensionID.size() != 32) return false;
    for (const unsigned char byte : extensionID)
        if (byte < 'a' || byte > 'p') return false;
    return true;
}

bool TessalChromeHostRegistration::isUsableHost(const std::filesystem::path& hostFolder) {
    if (!hostFolder.is_absolute()) return false;
    const auto host = hostFolder / TessalChromeBridgePaths::hostExecutableName;
    struct stat info {};
    // lstat: a link in place of the host is refused.
    if (::lstat(host.c_str(), &info) != 0) return false;
    // Mode 0755 passes; 0644 fails for want of an execute bit, and 0775 fails because the group
    // may write.
    return S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           (info.st_uid == 0 || info.st_uid == ::geteuid());
}

void TessalChromeHostRegistration::registerHost(const std::string& extensionID, const std::filesystem::path& hostFolder,
                                                const std::filesystem::path& home) {
    // The ID is checked first, so when both are wrong the user reads about the ID.
    if (!isValidExtensionID(extensionID))
        throw TessalChromeSetupError(TessalChromeSetupError::Kind::invalidExtensionID);
    if (!isUsableHost(hostFolder)) throw TessalChromeSetupError(TessalChromeSetupError::Kind::missingHost);
    TessalChromeNativeRegistration::registerHost(extensionID, hostFolder, home);
}

}  // namespace tessal
