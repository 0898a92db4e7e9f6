#pragma once

// One backup run's way to the service: where it listens, the device token and the run's
// generation; it builds every request, each carrying the token.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/HttpClient.h"
#include "Platform/Uuid.h"
#include "TessalCore/Credentials/TessalLocalAuthConfiguration.h"

namespace tessal {

// A request to the service before the transport checks it.
struct TessalLocalAuthRequest {
    std::string url;
    std::string method;
    HttpHeaders headers;
    std::optional<std::string> body;
    std::chrono::milliseconds timeout{std::chrono::seconds(5)};
};

struct TessalLocalAuthConnection {
    TessalLocalAuthConfiguration configuration;
    std::string token;  // 32 bytes
    Uuid generation;

    // The endpoint joined with `path` ("v1/session", "v1/credentials/<lower-case id>"),
    // "Authorization: Bearer <token in URL-safe base64 without padding>",
    // "Accept: application/json" and, only with a body, "Content-Type: application/json".
    TessalLocalAuthRequest request(std::string_view path, std::string_view method,
                                   std::optional<std::string> body = std::nullopt) const;
};

}  // namespace tessal
