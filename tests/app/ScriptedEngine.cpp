// The local engine as the real-window tests see it: a scripted Ollama on 127.0.0.1 that
// lists one small model, describes it and streams a short reply token by token. Run by
// tests/app/run-app-test inside the tests' network namespace; the model tests use
// support/OllamaScriptedEngine.h in-process instead.
//
// Options (each may be left out):
//   --port N             the port to listen on (11434)
//   --model NAME         a model to list; repeat for more ("tiny:1b")
//   --reply TEXT         the reply to a chat; repeat for successive chats, the last one
//                        answers every later chat ("Hello from the scripted engine.")
//   --token-delay-ms N   the pause between two streamed tokens (30)
//   --log FILE           appends one JSON line per request: method, path, body
// Ends cleanly on SIGTERM or SIGINT.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/OllamaScriptedEngine.h"

namespace {

using nlohmann::json;

struct Options {
    int port = 11434;
    std::vector<std::string> models;
    std::vector<std::string> replies;
    int tokenDelayMs = 30;
    std::string log;
};

bool parse(int argc, char** argv, Options& options) {
    for (int index = 1; index < argc; ++index) {
        std::string option = argv[index];
        if (index + 1 >= argc) return false;
        std::string value = argv[++index];
        if (option == "--port") {
            options.port = std::atoi(value.c_str());
        } else if (option == "--model") {
            options.models.push_back(value);
        } else if (option == "--reply") {
            options.replies.push_back(value);
        } else if (option == "--token-delay-ms") {
            options.tokenDelayMs = std::atoi(value.c_str());
        } else if (option == "--log") {
            options.log = value;
        } else {
            return false;
        }
    }
    if (options.models.empty()) options.models.push_back("tiny:1b");
    if (options.replies.empty()) options.replies.push_back("Hello from the scripted engine.");
    return options.port > 0 && options.port < 65536 && options.tokenDelayMs >= 0;
}

const char* const createdAt = "2025-01-01T00:00:00Z";

json modelDetails() {
    return {{"parent_model", ""},       {"format", "gguf"},
            {"family", "llama"},        {"families", json::array({"llama"})},
            {"parameter_size", "1.2B"}, {"quantization_level", "Q4_K_M"}};
}

json tags(const Options& options) {
    json models = json::array();
    for (const auto& name : options.models) {
        models.push_back({{"name", name},
                          {"model", name},
                          {"modified_at", createdAt},
                          {"size", 807694336},
                          {"digest", std::string(64, 'a')},
                          {"details", modelDetails()}});
    }
    return {{"models", models}};
}

bool known(const Options& options, const std::string& name) {
    for (const auto& model : options.models) {
        if (model == name) return true;
    }
    return false;
}

json show() {
    return {
        {"license", ""},
        {"modelfile", ""},
        {"parameters", "stop \"<|eot_id|>\""},
        {"template", "{{ .Prompt }}"},
        {"details", modelDetails()},
        {"model_info",
         {{"general.architecture", "llama"}, {"general.parameter_count", 1235814432}, {"llama.context_length", 8192}}},
        {"capabilities", json::array({"completion"})},
        {"modified_at", createdAt}};
}

// The reply cut into tokens as an engine streams them: each word with the space before it.
std::vector<std::string> tokens(const std::string& reply) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < reply.size()) {
        std::size_t end = reply.find(' ', start + 1);
        if (end == std::string::npos) end = reply.size();
        pieces.push_back(reply.substr(start, end - start));
        start = end;
    }
    return pieces;
}

json chatLine(const std::string& model, const std::string& content, bool done, std::size_t count) {
    json line = {{"model", model},
                 {"created_at", createdAt},
                 {"message", {{"role", "assistant"}, {"content", content}}},
                 {"done", done}};
    if (done) {
        line["done_reason"] = "stop";
        line["total_duration"] = 1000000;
        line["load_duration"] = 1000;
        line["prompt_eval_count"] = 8;
        line["prompt_eval_duration"] = 1000;
        line["eval_count"] = count;
        line["eval_duration"] = 1000000;
    }
    return line;
}

json errorBody(const std::string& text) { return {{"error", text}}; }

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: tessal_scripted_engine [--port N] [--model NAME]... [--reply TEXT]... "
                     "[--token-delay-ms N] [--log FILE]\n";
        return 2;
    }
    // The server's threads inherit this mask, so only sigwait below sees the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    tessal::test::OllamaScriptedEngine engine;

    std::mutex logMutex;
    std::ofstream log;
    if (!options.log.empty()) log.open(options.log, std::ios::app);
    engine.setLogger([&](const httplib::Request& request, const httplib::Response&) {
        if (!log.is_open()) return;
        std::lock_guard lock(logMutex);
        log << json{{"method", request.method}, {"path", request.path}, {"body", request.body}}.dump(
                   -1, ' ', false, json::error_handler_t::replace)
            << '\n'
            << std::flush;
    });

    engine.route("GET", "/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("Ollama is running", "text/plain");
    });
    engine.answer("GET", "/api/version", 200, json{{"version", "0.6.2"}}.dump());
    engine.answer("GET", "/api/tags", 200, tags(options).dump());
    engine.answer("GET", "/api/ps", 200, json{{"models", json::array()}}.dump());
    engine.respond("POST", "/api/show", [&options](const std::string& body) -> std::pair<int, std::string> {
        json request = json::parse(body, nullptr, false);
        std::string name = request.is_object() ? request.value("model", request.value("name", "")) : "";
        if (!known(options, name)) return {404, errorBody("model '" + name + "' not found").dump()};
        return {200, show().dump()};
    });

    auto chats = std::make_shared<std::atomic<std::size_t>>(0);
    engine.route("POST", "/api/chat", [&options, chats](const httplib::Request& request, httplib::Response& response) {
        json body = json::parse(request.body, nullptr, false);
        std::string model = body.is_object() ? body.value("model", "") : "";
        if (!known(options, model)) {
            response.status = 404;
            response.set_content(errorBody("model '" + model + "' not found").dump(), "application/json");
            return;
        }
        std::size_t index = std::min(chats->fetch_add(1), options.replies.size() - 1);
        const std::string& reply = options.replies[index];
        if (body.is_object() && body.value("stream", true) == false) {
            response.set_content(chatLine(model, reply, true, tokens(reply).size()).dump(), "application/json");
            return;
        }
        auto pieces = std::make_shared<std::vector<std::string>>(tokens(reply));
        auto next = std::make_shared<std::size_t>(0);
        auto delay = std::chrono::milliseconds(options.tokenDelayMs);
        response.set_chunked_content_provider(
            "application/x-ndjson", [model, pieces, next, delay](std::size_t, httplib::DataSink& sink) {
                std::string line;
                if (*next < pieces->size()) {
                    if (*next > 0) std::this_thread::sleep_for(delay);
                    line = chatLine(model, (*pieces)[(*next)++], false, 0).dump() + "\n";
                    return sink.write(line.data(), line.size());
                }
                line = chatLine(model, "", true, pieces->size()).dump() + "\n";
                if (!sink.write(line.data(), line.size())) return false;
                sink.done();
                return true;
            });
    });

    if (!engine.start(options.port)) {
        std::cerr << "tessal_scripted_engine: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    std::cerr << "tessal_scripted_engine: listening on 127.0.0.1:" << options.port << "\n";
    int received = 0;
    sigwait(&stopSignals, &received);
    engine.stop();
    return 0;
}
