#pragma once

// The page reader's fixed rules, pure and open to tests: which host an address may be
// read from, and which main-frame responses are readable documents.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tessal::TessalWorkspaceBrowserReadPolicy {

// The lower-case host of an https address on port 443 without credentials; none otherwise.
std::optional<std::string> httpsHost(std::string_view url);

struct MainFrameResponse {
    int status = 0;
    std::string mimeType;
    std::optional<std::string> contentDisposition;
    std::optional<std::string> cfMitigated;
};

// Null for a readable document; otherwise the error that ends the read (unsupported
// content, the human-verification sentence, or the failed status with its phrase).
std::exception_ptr refusal(const MainFrameResponse& response);

}  // namespace tessal::TessalWorkspaceBrowserReadPolicy
