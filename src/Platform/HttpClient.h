#pragma once

// HTTP transport over libcurl. TLS is always verified, redirects are never followed
// (a 3xx comes back as the response), no cookies, cache or (unless asked) proxy,
// and verbose output is never enabled. Every transfer stops promptly when the
// calling task is cancelled (task::currentStopToken()) or its client is destroyed.
// Every request of the system goes through it; a stream of lines from its body is split
// with LineReader.h.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Error.h"

namespace tessal {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A request body read from an open file as it is sent, so that a large file never
// sits in memory: `length` bytes from offset 0 of `fileDescriptor` (not owned, and
// read with pread, so its offset is left alone). A file that ends sooner fails the
// transfer.
struct HttpFileBody {
    int fileDescriptor = -1;
    std::uint64_t length = 0;
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // In place of `body` when present.
    std::optional<HttpFileBody> bodyFile;
    // This request's idle time-out, in place of the session's requestTimeout.
    std::optional<std::chrono::milliseconds> timeout;
    // When not empty, the only addresses this request may connect to (numeric texts,
    // IPv6 without brackets): the URL's host is never resolved by the transfer itself.
    std::vector<std::string> pinnedAddresses;
    // Refuses every scheme but https.
    bool httpsOnly = false;
    // Asks for every content encoding libcurl knows and hands over the decoded body.
    bool decodesContentEncoding = false;
};

struct HttpResponseHead {
    int status = 0;
    HttpHeaders headers;  // names as received
    // Case-insensitive header lookup (first occurrence).
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse : HttpResponseHead {
    std::string body;
    // True when the status was outside 200-299 and more of its body came than was kept.
    bool bodyTruncated = false;
};

struct HttpSessionConfiguration {
    // Longest time without any bytes moving before the transfer fails (idle time-out).
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(60)};
    // Longest time for the whole transfer.
    std::chrono::milliseconds resourceTimeout{std::chrono::seconds(3600)};
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    // Use the environment's proxy settings; off for loopback peers.
    bool useSystemProxy = false;
    // Test seams only: "host:port:address" entries and an extra CA bundle file.
    std::vector<std::string> resolveOverrides;
    std::optional<std::string> caBundlePath;
    // Keeps the connections of finished transfers open for this client's next requests
    // (HTTP keep-alive). Meant for a client whose requests all go to one peer. A stream
    // its caller stopped keeps its connection too when the body then ends at once (the
    // stop came at its last line).
    bool reusesConnections = false;
    // Runs for every connection this client makes, once it is made and before any
    // request is sent on it; a reused connection is not checked again. Whatever it
    // throws ends the transfer with that exception, and the connection is closed.
    std::function<void()> connectionCheck;
};

class HttpError : public Error {
public:
    enum class Kind {
        invalidURL,          // the URL could not be used
        connectionFailed,    // could not resolve or connect
        timedOut,            // idle or total time-out
        cancelled,           // the task was cancelled or the client released
        bodyTooLarge,        // more than the caller's byte limit arrived
        bodyFileUnreadable,  // the request's body file ended early or could not be read
        tls,                 // certificate or handshake failure
        transfer,            // any other transport failure
        notHttp,             // the peer answered, but not with HTTP (garbage, HTTP/0.9)
    };
    HttpError(Kind kind, std::string detail);
    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::string detail_;
};

class HttpClient {
public:
    explicit HttpClient(HttpSessionConfiguration configuration = {});
    ~HttpClient();  // stops every transfer still running on this client
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpSessionConfiguration& configuration() const { return configuration_; }

    // Sends the request and collects the body. The status decides first: a status from
    // 200 to 299 reads at most maxBodyBytes + 1 bytes, and more fails with bodyTooLarge;
    // any other status is the answer whatever its size, with the first
    // min(maxErrorBodyBytes, maxBodyBytes) bytes of its body kept and the transfer
    // stopped after them (bodyTruncated tells). Throws HttpError; throws
    // CancellationError when the calling task is cancelled.
    HttpResponse send(const HttpRequest& request, std::size_t maxBodyBytes,
                      std::size_t maxErrorBodyBytes = std::numeric_limits<std::size_t>::max());

    // Streams the body: `onHead` runs once when the status and headers are known;
    // `onData` runs for every chunk as it arrives and returns false to stop the
    // transfer early (no error then). Returns the head.
    HttpResponseHead stream(const HttpRequest& request, const std::function<void(const HttpResponseHead&)>& onHead,
                            const std::function<bool(std::string_view)>& onData);

    // Stops every transfer of this client (they fail with `cancelled`).
    void cancelAll();

private:
    HttpSessionConfiguration configuration_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessal
