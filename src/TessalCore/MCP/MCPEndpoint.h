#pragma once

// Rules for MCP server URLs: which endpoints may be used, and how secret query
// parameters are taken out of a pasted URL.

#include <map>
#include <string>
#include <string_view>

namespace tessal {

struct MCPEndpoint {
    static constexpr std::size_t maximumBytes = 4096;

    // The URL text of a usable endpoint: https to any host, or http to localhost,
    // 127.0.0.1, ::1 or [::1]; no user, password, query or fragment; port 1 to 65,535.
    // Throws MCPError::configuration.
    static std::string validated(std::string_view value);

    struct Separated {
        std::string endpoint;
        std::map<std::string, std::string> queryParameters;
    };
    // The endpoint without its query, and the query's parameters (percent-decoded).
    // Throws MCPError::configuration.
    static Separated separateSecrets(std::string_view value);

    // True for the four loopback host spellings (compared lower-cased).
    static bool isLoopbackHost(std::string_view host);
};

}  // namespace tessal
