/*
 * Decides whether a server URL may be used, and splits a pasted URL into an endpoint and its query
 * parameters. The split takes the query off first and passes the rest through the endpoint check,
 * so both ways in apply the same rules.
 */
#include "TessalCore/MCP/MCPEndpoint.h"

#include <optional>

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

[[noreturn]] void invalidEndpoint() {
    throw MCPError::configuration(
        "Use HTTPS for remote MCP servers or HTTP on localhost. Store URL query parameters with the connection "
        "credentials.");
}

[[noreturn]] void incompleteURL() { throw MCPError::configuration("Enter a complete MCP server URL."); }

}  // namespace

bool MCPEndpoint::isLoopbackHost(std::string_view host) {
    std::string lowered = text::lowercased(host);
    return lowered == "localhost" || lowered == "127.0.0.1" || lowered == "::1" || lowered == "[::1]";
}

std::string MCPEndpoint::validated(std::string_view value) {
    // Measured before trimming, so surrounding white space counts towards the limit.
    if (value.size() > maximumBytes) invalidEndpoint();
    if (!text::isValidUtf8(value)) invalidEndpoint();
    auto parsed = URLComponents::parse(text::trimmed(value));
    if (!parsed) invalidEndpoint();
    const URLComponents& url = *parsed;
    if (!url.host || url.host->empty()) invalidEndpoint();
    if (!url.scheme) invalidEndpoint();
    std::string scheme = text::lowercased(*url.scheme);
    if (scheme == "http") {
        if (!isLoopbackHost(*url.host)) invalidEndpoint();
    } else if (scheme != "https") {
        invalidEndpoint();
    }
    // Presence counts: a bare "?" or "#" is an empty query or fragment.
    if (url.user || url.password || url.percentEncodedQuery || url.percentEncodedFragment) invalidEndpoint();
    if (url.port && (*url.port < 1 || *url.port > 65535)) invalidEndpoint();
    // The rebuilt text is what callers get, so it must parse back to the same components;
    // otherwise the checks above would not hold for it.
    std::string rebuilt = url.string();
    auto reparsed = URLComponents::parse(rebuilt);
    if (!reparsed || *reparsed != url) invalidEndpoint();
    return rebuilt;
}

MCPEndpoint::Separated MCPEndpoint::separateSecrets(std::string_view value) {
    if (!text::isValidUtf8(value)) incompleteURL();
    auto parsed = URLComponents::parse(text::trimmed(value));
    if (!parsed) incompleteURL();
    URLComponents url = *parsed;

    Separated result;
    if (url.percentEncodedQuery && !url.percentEncodedQuery->empty()) {
        for (const std::string& item : text::split(*url.percentEncodedQuery, "&")) {
            // Skips the gaps in "a=1&&b=2" and after a trailing "&".
            if (item.empty()) continue;
            auto equals = item.find('=');
            // Splitting comes before decoding, so "k=a%26b" stays one parameter with the value
            // "a&b". The first "=" divides: "k=a=b" gives "a=b". Without one, substr takes the
            // whole item, so "flag" becomes a name with an empty value.
            std::optional<std::string> name = percentDecoded(std::string_view(item).substr(0, equals));
            std::optional<std::string> decodedValue = equals == std::string::npos
                                                          ? std::optional<std::string>("")
                                                          : percentDecoded(std::string_view(item).substr(equals + 1));
            if (!name || !decodedValue || !text::isValidUtf8(*name) || !text::isValidUtf8(*decodedValue)) {
                incompleteURL();
            }
            // Decoded names are compared, so "a=1&%61=2" counts as a repeat.
            if (result.queryParameters.count(*name) != 0) {
                throw MCPError::configuration("The MCP URL contains a repeated query parameter.");
            }
            result.queryParameters.emplace(std::move(*name), std::move(*decodedValue));
        }
    }
    // Removed rather than set to empty, because validated() refuses even a bare "?".
    url.percentEncodedQuery.reset();
    std::string rebuilt = url.string();
    if (!URLComponents::parse(rebuilt)) incompleteURL();
    // A user, password or fragment is still in the text and is refused here. The length limit
    // applies to the URL without its query.
    result.endpoint = validated(rebuilt);
    return result;
}

}  // namespace tessal
