#pragma once

// Registers the Chrome host program with Chrome and Chromium for the one extension ID the
// user pasted. The host ships beside the application's executable; it is checked (a
// regular executable file of root or the user, writable by no one else) before anything
// is written, then the bridge writes the two manifests.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tessal {

// The two refusals of the registration; `what()` is the message for the user.
class TessalChromeSetupError : public std::runtime_error {
public:
    enum class Kind { invalidExtensionID, missingHost };
    explicit TessalChromeSetupError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

namespace TessalChromeHostRegistration {
// 32 letters "a" to "p", ASCII only.
bool isValidExtensionID(const std::string& extensionID);
// Whether `hostFolder`/TessalChromeHost may be registered.
bool isUsableHost(const std::filesystem::path& hostFolder);
// Throws TessalChromeSetupError, or the bridge's TessalChromeBridgeError.
void registerHost(const std::string& extensionID, const std::filesystem::path& hostFolder,
                  const std::filesystem::path& home);
}  // namespace TessalChromeHostRegistration

}  // namespace tessal
