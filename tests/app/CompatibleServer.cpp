// An OpenAI-compatible server as the real-window tests see it: support/OpenAICompatibleFake.h
// on 127.0.0.1, started by a test that adds a connection. It prints "port N" on its own
// line once it listens, and ends cleanly on SIGTERM or SIGINT.
//
// Options (each may be left out):
//   --port N        the port to listen on (any free one)
//   --model NAME    a model to list; repeat for more (two loopback models)
//   --reply TEXT    the reply to every chat
//   --api-key KEY   the key every request must carry as a bearer token
//   --log FILE      appends one JSON line per request: method, path, and whether it
//                   carried the expected key (never the key itself)

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/OpenAICompatibleFake.h"

namespace {

volatile sig_atomic_t stopping = 0;

void onSignal(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::vector<tessal::test::OpenAICompatibleFake::Model> models;
    std::string reply, apiKey, log;
    for (int index = 1; index < argc; ++index) {
        const std::string option = argv[index];
        if (index + 1 >= argc) {
            std::cerr << "missing value for " << option << "\n";
            return 2;
        }
        const std::string value = argv[++index];
        if (option == "--port") {
            port = std::atoi(value.c_str());
        } else if (option == "--model") {
            models.push_back({value, {}});
        } else if (option == "--reply") {
            reply = value;
        } else if (option == "--api-key") {
            apiKey = value;
        } else if (option == "--log") {
            log = value;
        } else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    signal(SIGTERM, onSignal);
    signal(SIGINT, onSignal);

    tessal::test::OpenAICompatibleFake server;
    if (!models.empty()) server.setModels(models);
    if (!reply.empty()) server.setReply(reply);
    server.setAPIKey(apiKey);
    if (!server.start(port)) {
        std::cerr << "cannot listen on port " << port << "\n";
        return 1;
    }
    std::cout << "port " << server.port() << std::endl;

    std::size_t logged = 0;
    while (!stopping) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (log.empty()) continue;
        const auto requests = server.received();
        std::ofstream out(log, std::ios::app);
        for (; logged < requests.size(); ++logged) {
            const auto& request = requests[logged];
            out << nlohmann::json{{"method", request.method},
                                  {"path", request.path},
                                  {"authorized",
                                   apiKey.empty() || request.header("Authorization") == "Bearer " + apiKey}}
                       .dump()
                << "\n";
        }
    }
    server.stop();
    return 0;
}
