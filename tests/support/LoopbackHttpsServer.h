#pragma once

// A loopback HTTPS server that stands in for fixed public hosts in tests, on the shared
// scripted HTTP peer: the host names are resolved to a random 127.x.y.z address (so
// parallel runs never share a port), and a certificate made for this process with
// openssl is the only extra trust anchor.

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/HttpClient.h"
#include "support/ScriptedHttpPeer.h"

namespace tessal::test {

class LoopbackHttpsServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // What one request carried, kept for the test to inspect.
    struct RecordedRequest {
        std::string method;
        std::string host;    // the Host header
        std::string path;    // without the query
        std::string target;  // as sent, query included
        httplib::Headers headers;
        std::string body;
        std::string header(const std::string& name) const;
    };

    // Serves every method on port 443 for the given host names.
    explicit LoopbackHttpsServer(std::vector<std::string> hostNames);
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // False when the certificate could not be made or the port not bound; `problem()` says why.
    bool isRunning() const { return peer_ && peer_->port() > 0; }
    const std::string& problem() const { return problem_; }
    const std::string& address() const { return address_; }

    // The handler for every following request; none answers 404.
    void respond(Handler handler);
    std::vector<RecordedRequest> requests() const;
    void clearRequests();

    // A session that reaches this server under the host names and trusts its certificate.
    HttpSessionConfiguration configuration() const;
    std::string certificatePath() const { return certificate_; }

private:
    std::vector<std::string> hostNames_;
    std::string certificate_;
    std::string problem_;
    std::string address_;
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<RecordedRequest> requests_;
    std::unique_ptr<ScriptedHttpPeer> peer_;  // last: it stops serving before the rest goes
};

}  // namespace tessal::test
