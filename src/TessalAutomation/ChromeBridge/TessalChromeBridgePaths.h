#pragma once

// Where the two programs of the Chrome bridge meet on Linux: the mailbox under the home
// folder's data folder, Chrome's and Chromium's native-messaging folders, and the folder
// of the host program beside the application.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessal {

class TessalChromeBridgePaths {
public:
    static constexpr std::string_view hostExecutableName = "TessalChromeHost";
    static constexpr std::string_view manifestFileName = "ai.tessal.chrome.json";

    // The user's home folder ($HOME first, as Chromium does), resolved with realpath so
    // that a linked /home passes the no-link walks; as it stands when it cannot be resolved.
    static std::filesystem::path home();

    // home + "/.local/share/TessalAI/ChromeBridge/Sessions". Never from XDG_DATA_HOME: the
    // host runs with the browser's environment, the application with its own.
    static std::filesystem::path mailboxRoot(const std::filesystem::path& home);

    // home + "/.config/google-chrome/NativeMessagingHosts" and
    // home + "/.config/chromium/NativeMessagingHosts".
    static std::vector<std::filesystem::path> manifestFolders(const std::filesystem::path& home);

    // The folder of the running executable (/proc/self/exe), where TessalChromeHost ships
    // beside the application.
    static std::optional<std::filesystem::path> executableFolder();
};

}  // namespace tessal
