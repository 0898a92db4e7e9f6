/*
 * Builds a request value from the configured endpoint, a path and a method, adding the bearer
 * token and JSON headers; it neither sends nor checks anything.
 */
#include "TessalCore/Credentials/TessalLocalAuthConnection.h"

#include "TessalCore/Credentials/TessalLocalAuthToken.h"

namespace tessal {

TessalLocalAuthRequest TessalLocalAuthConnection::request(std::string_view path, std::string_view method,
                                                          std::optional<std::string> body) const {
    TessalLocalAuthRequest request;
    request.url = configuration.endpoint;
    // An endpoint without a final slash gets one; `path` must not start with a slash, or the URL
    // would hold two.
    if (request.url.empty() || request.url.back() != '/') request.url.push_back('/');
    request.url.append(path);
    request.method = std::string(method);
    request.headers.emplace_back("Authorization", "Bearer " + TessalLocalAuthToken::encode(token));
    request.headers.emplace_back("Accept", "application/json");
    if (body) request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    return request;
}

}  // namespace tessal
