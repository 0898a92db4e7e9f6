#pragma once

// The host's first check: the origin Chrome passed must be exactly one extension's
// origin, and every registered manifest must allow that origin alone and name the
// running executable, which must be a safe file.

#include <filesystem>
#include <optional>
#include <string>

namespace tessal {

class TessalChromeNativeOrigin {
public:
    // The extension identifier of `origin`. Fails with TessalChromeBridgeError
    // (`invalidOrigin`, or the folder's own errors), or the JSON reader's DecodingError
    // for a manifest that does not read.
    static std::string validate(const std::string& origin, const std::string& executable,
                                const std::filesystem::path& home);

    // The identifier of "chrome-extension://" + 32 letters from a to p + "/"; nullopt for
    // any other text.
    static std::optional<std::string> extensionID(const std::string& origin);
};

}  // namespace tessal
