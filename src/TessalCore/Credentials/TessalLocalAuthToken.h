#pragma once

// The bootstrap and device token: 32 bytes written as 43 characters of URL-safe base64
// without padding, with exactly one accepted text per token.

#include <string>
#include <string_view>

namespace tessal {

class TessalLocalAuthToken {
public:
    // The bytes of bootstrap.token (white space around the token allowed) -> 32 bytes.
    // Throws TessalLocalAuthError (invalidConfiguration).
    static std::string decode(std::string_view fileBytes);
    // URL-safe base64 without "=" (43 characters for 32 bytes).
    static std::string encode(std::string_view bytes);
};

}  // namespace tessal
