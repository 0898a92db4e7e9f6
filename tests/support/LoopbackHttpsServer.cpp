/*
 * Runs an HTTPS server on a loopback address for tests, with a self-signed certificate that
 * openssl makes for the given host names. The constructor gets the certificate, starts the peer
 * and leaves a message in problem_ if either fails. Each routed request is recorded and then
 * answered by the handler last given to respond(). configuration() gives a client what it needs to
 * reach the server under those names: address overrides and the certificate to trust. One mutex
 * guards the handler and the records, which the server and the test share.
 */
#include "support/LoopbackHttpsServer.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>

#include "Platform/Subprocess.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

struct CertificateFiles {
    std::string certificate;
    std::string key;
};

// One certificate per set of host names for the whole process: openssl is slow next to a test.
bool certificateFor(const std::vector<std::string>& hostNames, CertificateFiles& files, std::string& problem) {
    static std::mutex mutex;
    // Keyed by the vector itself, so order counts: {a, b} and {b, a} get a certificate each.
    static std::map<std::vector<std::string>, CertificateFiles> made;
    static TemporaryDirectory directory;
    // Held while openssl runs, so a second caller with the same names waits and then finds the
    // finished files.
    std::lock_guard lock(mutex);
    if (auto found = made.find(hostNames); found != made.end()) {
        files = found->second;
        return true;
    }
    std::string names;
    for (const auto& host : hostNames) {
        // Builds the subjectAltName list, so the hosts a and b give "DNS:a,DNS:b".
        names += (names.empty() ? "DNS:" : ",DNS:") + host;
    }
    // The count of finished certificates numbers the files: the first pair starts with 0, the next
    // with 1. A failed attempt adds no entry, so the next one reuses its number.
    std::string stem = (directory.path() / std::to_string(made.size())).string();
    CertificateFiles candidate{stem + "-cert.pem", stem + "-key.pem"};
    auto openssl = programOnPath("openssl");
    SubprocessOptions options;
    options.executable = openssl.value_or("openssl");
    options.arguments = {"req",
                         "-x509",
                         "-newkey",
                         "ec",
                         "-pkeyopt",
                         "ec_paramgen_curve:prime256v1",
                         "-nodes",
                         "-days",
                         "2",
                         "-subj",
                         "/CN=tessal-test",
                         "-addext",
                         "subjectAltName=" + names,
                         "-keyout",
                         candidate.key,
                         "-out",
                         candidate.certificate};
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    bool generated = false;
    try {
        // The check of `openssl` comes first, so nothing is run when the program is not on the
        // path. A spawn error leaves `generated` false and ends in the same message.
        generated = openssl && Subprocess::run(options).exitCode == 0;
    } catch (const SubprocessError&) {
    }
    if (!generated) {
        problem = "could not make the test certificate with openssl";
        return false;
    }
    made.emplace(hostNames, candidate);
    files = candidate;
    return true;
}

}  // namespace

std::string LoopbackHttpsServer::RecordedRequest::header(const std::string& name) const {
    // A missing header gives an empty string, just like a header sent with an empty value.
    auto found = headers.find(name);  // the header map compares names without case
    return found == headers.end() ? std::string() : found->second;
}

LoopbackHttpsServer::LoopbackHttpsServer(std::vector<std::string> hostNames) : hostNames_(std::move(hostNames)) {
    CertificateFiles files;
    // On failure peer_ stays null and no address is chosen, with the reason in problem_.
    if (!certificateFor(hostNames_, files, problem_)) {
        return;
    }
    certificate_ = files.certificate;
    peer_ = std::make_unique<ScriptedHttpPeer>(
        ScriptedHttpPeer::Deferred{},
        std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str()));
    std::random_device device;
    std::uniform_int_distribution<int> octet(2, 254);
    address_ = "127." + std::to_string(octet(device)) + "." + std::to_string(octet(device)) + "." +
               std::to_string(octet(device));
    auto route = [this](const httplib::Request& request, httplib::Response& response) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({request.method, request.get_header_value("Host"), request.path, request.target,
                                 request.headers, request.body});
            // Copied under the lock but called outside it, so a handler may itself call respond()
            // or requests(), which take the same mutex.
            handler = handler_;
        }
        if (handler) {
            handler(request, response);
        } else {
            // Without a handler the request is still recorded, and the client gets a 404.
            response.status = 404;
        }
    };
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) peer_->route(method, ".*", route);
    if (!peer_->start(443, address_)) problem_ = "could not listen on " + address_ + ":443";
}

// The routes hold a pointer to this object, so the peer goes first, while the mutex, the records
// and the handler still exist.
LoopbackHttpsServer::~LoopbackHttpsServer() { peer_.reset(); }

void LoopbackHttpsServer::respond(Handler handler) {
    // A request that has already copied the old handler finishes with it; later ones see the new
    // one. An empty handler brings back the 404.
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<LoopbackHttpsServer::RecordedRequest> LoopbackHttpsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpsServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

HttpSessionConfiguration LoopbackHttpsServer::configuration() const {
    HttpSessionConfiguration configuration;
    for (const auto& host : hostNames_) {
        // Each entry has the form host:port:address, so a client connects to the loopback address
        // while the URL, and the name checked against the certificate, keep the host.
        configuration.resolveOverrides.push_back(host + ":443:" + address_);
    }
    configuration.caBundlePath = certificate_;
    return configuration;
}

}  // namespace tessal::test
