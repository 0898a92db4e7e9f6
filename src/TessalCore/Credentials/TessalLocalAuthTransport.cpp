/*
 * Sends a request over HTTP after two gates: it must match a fixed set of shapes, and the
 * listeners on the port must belong to the current user. data() passes both before the client gets
 * the request, then gathers the reply under a size cap. Client failures are sorted into
 * invalidResponse, unavailable or cancellation, and once sending has begun a cancelled task takes
 * precedence over other errors.
 */
#include "TessalCore/Credentials/TessalLocalAuthTransport.h"

#include <unistd.h>

#include "Platform/Task.h"
#include "Platform/URLComponents.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

[[noreturn]] void refuse() { throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidConfiguration); }

// Folds ASCII letters only, whatever the locale. Header names are case-insensitive in HTTP, so
// "ORIGIN" must be caught like "Origin".
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t index = 0; index < a.size(); ++index) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[index]) != lower(b[index])) return false;
    }
    return true;
}

HttpSessionConfiguration sessionConfiguration() {
    HttpSessionConfiguration configuration;
    configuration.requestTimeout = std::chrono::seconds(5);
    configuration.resourceTimeout = std::chrono::seconds(5);
    configuration.connectTimeout = std::chrono::seconds(5);
    // A proxy would receive the bearer token, and the listener check says nothing about who runs a
    // proxy.
    configuration.useSystemProxy = false;
    return configuration;
}

}  // namespace

TessalLocalAuthHTTPTransport::TessalLocalAuthHTTPTransport(ListenerLookup listeners)
    : listeners_(listeners ? std::move(listeners)
                           : ListenerLookup([](std::uint16_t port) { return SocketOwner::loopbackListeners(port); })),
      client_(sessionConfiguration()) {}

void TessalLocalAuthHTTPTransport::validate(const TessalLocalAuthRequest& request) {
    // Parsed parts are compared instead of a text prefix, because a URL can begin with the
    // expected host text and still name another host.
    auto url = URLComponents::parse(request.url);
    if (!url) refuse();
    if (url->scheme != "http" || url->host != local_auth::host || url->port != local_auth::port) refuse();
    if (url->user || url->password || url->percentEncodedQuery || url->percentEncodedFragment) refuse();
    for (const auto& [name, value] : request.headers) {
        if (sameIgnoringCase(name, "Origin") || sameIgnoringCase(name, "Referer")) refuse();
    }
    if (request.body && request.body->size() > local_auth::maximumBodyBytes) refuse();

    const std::string& path = url->percentEncodedPath;
    const std::string_view records = "/v1/credentials/";
    if (path == "/v1/session") {
        if (request.method != "GET") refuse();
    } else if (path.starts_with(records) && Uuid::parse(std::string_view(path).substr(records.size()))) {
        if (request.method != "GET" && request.method != "PUT" && request.method != "DELETE") refuse();
    } else {
        refuse();
    }
}

bool TessalLocalAuthHTTPTransport::listenersBelongTo(const std::optional<std::vector<SocketListener>>& listeners,
                                                     uid_t user) {
    // A table that could not be read and an empty one both count as a no, so nothing is sent
    // without known ownership.
    if (!listeners || listeners->empty()) return false;
    for (const SocketListener& listener : *listeners) {
        // One listener with another or an unknown owner fails the whole port, as it could be the
        // one that accepts the connection.
        if (!listener.owner || *listener.owner != user) return false;
    }
    return true;
}

TessalLocalAuthHTTPResponse TessalLocalAuthHTTPTransport::data(const TessalLocalAuthRequest& request) {
    validate(request);
    task::checkCancellation();
    // Asked anew for each request, since the listening process can change between requests.
    if (!listenersBelongTo(listeners_(local_auth::port), ::getuid())) {
        throw TessalLocalAuthError(TessalLocalAuthError::Kind::unavailable);
    }

    HttpRequest http;
    http.method = request.method;
    http.url = request.url;
    http.headers = request.headers;
    if (request.body) http.body = *request.body;
    http.timeout = request.timeout;

    std::string body;
    bool tooLarge = false;
    try {
        HttpResponseHead head = client_.stream(http, nullptr, [&](std::string_view chunk) {
            // Compared with the room left, which cannot wrap because `body` never exceeds the cap:
            // with 65,000 bytes held, 536 more fit and a chunk of 537 stops the transfer.
            if (chunk.size() > local_auth::maximumBodyBytes - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(chunk);
            return true;
        });
        task::checkCancellation();
        if (tooLarge) throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidResponse);
        return TessalLocalAuthHTTPResponse{head.status, std::move(body)};
    } catch (const CancellationError&) {
        throw;
    } catch (const TessalLocalAuthError&) {
        if (task::isCancelled()) throw CancellationError();
        throw;
    } catch (const HttpError& error) {
        // Cancelling can surface as another transport error, so the task's state is asked before
        // the error is classified.
        if (task::isCancelled() || error.kind() == HttpError::Kind::cancelled) throw CancellationError();
        if (error.kind() == HttpError::Kind::notHttp) {
            throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidResponse);
        }
        throw TessalLocalAuthError(TessalLocalAuthError::Kind::unavailable);
    } catch (const std::exception&) {
        if (task::isCancelled()) throw CancellationError();
        throw TessalLocalAuthError(TessalLocalAuthError::Kind::unavailable);
    }
}

}  // namespace tessal
