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
    static std::map<std::vector<std::string>, CertificateFiles> made;
    static TemporaryDirectory directory;
    std::lock_guard lock(mutex);
    if (auto found = made.find(hostNames); found != made.end()) {
        files = found->second;
        return true;
    }
    std::string names;
    for (const auto& host : hostNames) {
        names += (names.empty() ? "DNS:" : ",DNS:") + host;
    }
    std::string stem = (directory.path() / std::to_string(made.size())).string();
    CertificateFiles candidate{stem + "-cert.pem", stem + "-key.pem"};
    auto openssl = programOnPath("openssl");
    SubprocessOptions options;
    options.executable = openssl.value_or("openssl");
    options.arguments = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                         "-days", "2", "-subj", "/CN=tessal-test", "-addext", "subjectAltName=" + names,
                         "-keyout", candidate.key, "-out", candidate.certificate};
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    bool generated = false;
    try {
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
    auto found = headers.find(name);  // the header map compares names without case
    return found == headers.end() ? std::string() : found->second;
}

LoopbackHttpsServer::LoopbackHttpsServer(std::vector<std::string> hostNames) : hostNames_(std::move(hostNames)) {
    CertificateFiles files;
    if (!certificateFor(hostNames_, files, problem_)) {
        return;
    }
    certificate_ = files.certificate;
    server_ = std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str());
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
            handler = handler_;
        }
        if (handler) {
            handler(request, response);
        } else {
            response.status = 404;
        }
    };
    server_->Get(".*", route);
    server_->Post(".*", route);
    server_->Put(".*", route);
    server_->Patch(".*", route);
    server_->Delete(".*", route);
    server_->Options(".*", route);
    if (!server_->bind_to_port(address_.c_str(), 443)) {
        problem_ = "could not listen on " + address_ + ":443";
        return;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Bounded wait for the listener thread to start accepting.
    for (int attempt = 0; attempt < 2000 && !server_->is_running(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
    if (server_) {
        server_->stop();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LoopbackHttpsServer::respond(Handler handler) {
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
        configuration.resolveOverrides.push_back(host + ":443:" + address_);
    }
    configuration.caBundlePath = certificate_;
    return configuration;
}

}  // namespace tessal::test
