#pragma once

// The secret values of one MCP server, kept only in the keyring: a bearer token, extra
// HTTP headers, environment variables of a local command and URL query parameters.

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"

namespace tessal {

struct MCPConnectionSecrets {
    static constexpr std::size_t maximumValueBytes = 16384;
    static constexpr std::size_t maximumNameBytes = 128;
    static constexpr std::size_t maximumHeaders = 32;
    static constexpr std::size_t maximumEnvironment = 64;
    static constexpr std::size_t maximumQueryParameters = 32;

    std::string bearerToken;
    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> environment;
    std::map<std::string, std::string> queryParameters;

    // The record unchanged when every rule holds. Throws MCPError::configuration.
    MCPConnectionSecrets validated() const;

    bool operator==(const MCPConnectionSecrets&) const = default;
};

// All four keys written and required.
void to_json(Json& json, const MCPConnectionSecrets& secrets);
void from_json(const Json& json, MCPConnectionSecrets& secrets);

}  // namespace tessal
