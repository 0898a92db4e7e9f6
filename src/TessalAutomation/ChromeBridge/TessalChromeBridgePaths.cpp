/*
 * Derives the bridge's locations by appending fixed parts to a home folder that the caller passes
 * in, normally the result of home(); nothing is created or checked for existence here.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"

#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"

namespace tessal {

std::filesystem::path TessalChromeBridgePaths::home() {
    const auto home = StoragePaths::homeDirectory();
    if (auto resolved = safe_file::resolvedPath(home)) return *resolved;
    return home;
}

std::filesystem::path TessalChromeBridgePaths::mailboxRoot(const std::filesystem::path& home) {
    return home / ".local/share/TessalAI/ChromeBridge/Sessions";
}

std::vector<std::filesystem::path> TessalChromeBridgePaths::manifestFolders(const std::filesystem::path& home) {
    return {home / ".config/google-chrome/NativeMessagingHosts", home / ".config/chromium/NativeMessagingHosts"};
}

std::optional<std::filesystem::path> TessalChromeBridgePaths::executableFolder() {
    // This link leads to the running binary, so a start through a symbolic link still gives the
    // binary's real folder.
    auto executable = safe_file::resolvedPath("/proc/self/exe");
    if (!executable) return std::nullopt;
    return std::filesystem::path(*executable).parent_path();
}

}  // namespace tessal
