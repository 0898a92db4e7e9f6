#pragma once

// Sends one request to the local credential service and returns its status and bounded
// body. The HTTP transport sends nothing but the service's own requests, and only when
// every listener on the service's port belongs to the current user, so the device
// token never reaches another account's process that took the port first.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Platform/HttpClient.h"
#include "Platform/SocketOwner.h"
#include "TessalCore/Credentials/TessalLocalAuthConnection.h"
#include "TessalCore/Credentials/TessalLocalAuthWireRecords.h"

namespace tessal {

class TessalLocalAuthTransport {
public:
    virtual ~TessalLocalAuthTransport() = default;
    // Blocks the calling task's thread. Throws TessalLocalAuthError or CancellationError.
    virtual TessalLocalAuthHTTPResponse data(const TessalLocalAuthRequest& request) = 0;
};

class TessalLocalAuthHTTPTransport : public TessalLocalAuthTransport {
public:
    using ListenerLookup = std::function<std::optional<std::vector<SocketListener>>(std::uint16_t port)>;

    // `listeners` absent: the kernel's socket tables.
    explicit TessalLocalAuthHTTPTransport(ListenerLookup listeners = nullptr);

    // Throws TessalLocalAuthError (invalidConfiguration) unless the request is one of the
    // service's four: http://127.0.0.1:8327, no user, query or fragment, no "Origin" or
    // "Referer", a body of at most 65,536 bytes, GET /v1/session or GET, PUT or DELETE
    // on /v1/credentials/<UUID>.
    static void validate(const TessalLocalAuthRequest& request);
    // True when the listeners could be read, there is at least one, and each belongs to `user`.
    static bool listenersBelongTo(const std::optional<std::vector<SocketListener>>& listeners, uid_t user);

    // Validate, the owner check, then the request: 5-second connect, idle and total
    // time-outs, no proxy, no redirect followed. A body over 65,536 bytes or a reply that
    // is not HTTP is invalidResponse; a failed owner check or transport failure is
    // unavailable; cancellation is CancellationError.
    TessalLocalAuthHTTPResponse data(const TessalLocalAuthRequest& request) override;

private:
    ListenerLookup listeners_;
    HttpClient client_;
};

}  // namespace tessal
