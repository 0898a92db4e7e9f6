#pragma once

// A loopback HTTPS server standing in for public web hosts, and a resolver that maps the
// test names to it (and a few names to private addresses), recording every name asked.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebHostValidator.h"
#include "TessalCore/Web/TessalWebURLSessionTransport.h"
#include "support/LoopbackHttpsServer.h"

namespace tessal::test {

class WebTestPeer {
public:
    // Names served by the loopback server.
    inline static const std::vector<std::string> servedNames = {"www.example.com", "html.duckduckgo.com",
                                                                "flaky.example.com"};

    WebTestPeer() : server(servedNames), state_(std::make_shared<State>()) {
        for (const auto& name : servedNames) state_->answers[name] = {server.address()};
        state_->answers["private.example.com"] = {"10.0.0.1"};
        state_->answers["loopback.example.com"] = {"127.0.0.1"};
        state_->answers["mixed.example.com"] = {"93.184.216.34", "192.168.1.10"};
    }

    // Answers for a name; later answers are used once the first has been given.
    void answer(const std::string& name, std::vector<std::string> first, std::vector<std::string> later) {
        std::lock_guard lock(state_->mutex);
        state_->answers[name] = std::move(first);
        state_->laterAnswers[name] = std::move(later);
    }

    std::vector<std::string> namesAsked() const {
        std::lock_guard lock(state_->mutex);
        return state_->asked;
    }

    // Resolution that admits the public ranges and the server's own address.
    TessalWebURLSessionTransport::Environment environment() const {
        TessalWebURLSessionTransport::Environment environment;
        auto state = state_;
        std::string serverAddress = server.address();
        environment.resolution.resolve = [state](const std::string& host) {
            std::lock_guard lock(state->mutex);
            state->asked.push_back(host);
            auto later = state->laterAnswers.find(host);
            if (later != state->laterAnswers.end() && state->answered.count(host)) return later->second;
            state->answered[host] = true;
            auto found = state->answers.find(host);
            if (found == state->answers.end()) throw TessalWebError(TessalWebError::Kind::unavailable);
            return found->second;
        };
        environment.resolution.isAllowed = [serverAddress](const std::string& address) {
            return address == serverAddress || TessalWebHostValidator::isPublicAddress(address);
        };
        environment.caBundlePath = server.certificatePath();
        return environment;
    }

    LoopbackHttpsServer server;

private:
    struct State {
        std::mutex mutex;
        std::map<std::string, std::vector<std::string>> answers;
        std::map<std::string, std::vector<std::string>> laterAnswers;
        std::map<std::string, bool> answered;
        std::vector<std::string> asked;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tessal::test
