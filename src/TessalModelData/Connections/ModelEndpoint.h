#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ModelDomain/Providers/ModelProviderKind.h"

namespace tessal {

// Host sets, compared with host names that are already lower-cased.
struct TessalModelEndpointPolicy {
    // The only hosts allowed with plain http.
    static constexpr std::array<std::string_view, 4> loopbackHosts{"localhost", "127.0.0.1", "::1", "[::1]"};
    // Hosts of the local engine's canonical endpoint and the local model importer.
    static constexpr std::array<std::string_view, 2> localOllamaHosts{"localhost", "127.0.0.1"};

    static bool isLoopbackHost(std::string_view lowercasedHost);
    static bool isLocalOllamaHost(std::string_view lowercasedHost);
};

// Endpoint and model-identifier rules of every connection.
struct ModelEndpoint {
    static constexpr std::size_t maximumEndpointCharacters = 2048;
    static constexpr std::size_t maximumModelIDBytes = 512;

    // The canonical absolute URL text of an endpoint: https (or http on a loopback
    // host), no user, password, query or fragment, port 1...65535, no encoded slash or
    // dot segment; scheme and host lower-cased, trailing slashes removed, then "/api"
    // stripped once for `ollama` and an empty path made "/v1" for the others.
    // Throws ModelProviderError::invalidEndpoint.
    static std::string validated(std::string_view endpoint, ModelProviderKind kind);

    // Throws ModelProviderError::invalidModel for an empty identifier, one over 512
    // UTF-8 bytes, or one holding white space, a line break or a control character.
    // Does not trim.
    static void validateModelID(std::string_view model);
};

// The API key to send: nullopt for an absent or blank key, else the trimmed key.
// Throws ModelProviderError::invalidSettings (apiKeyUnsupportedCharacters) when the
// untrimmed key is over 8,192 UTF-8 bytes or holds a control character.
std::optional<std::string> validatedModelAPIKey(const std::optional<std::string>& apiKey);

inline constexpr std::size_t maximumModelAPIKeyBytes = 8192;

}  // namespace tessal
