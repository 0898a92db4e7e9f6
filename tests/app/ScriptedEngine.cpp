// The local engine as the real-window tests see it: a scripted Ollama on 127.0.0.1 that
// lists one small model, describes it and streams a short reply token by token; it also
// pulls (see /api/pull below) and imports a GGUF file (/api/blobs, /api/create). Run by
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
//   --models-file FILE   lists the models named in FILE, one a line, read anew at every
//                        listing (so a test can "pull" one); "name<TAB>parameters<TAB>
//                        quantization" gives a model its details
//   --tools NAME         a model whose metadata lists the "tools" capability; repeat
//   --list-delay-ms N    the pause before the model list is answered (0)
//   --signal-log FILE    writes the name of the signal that ended the engine
//   --script FILE        a chat reply script, read anew for every chat while the file
//                        exists (otherwise the options above answer): a JSON object with
//                        "reply" (text), "pieceSize" (bytes per piece, 0: word by word),
//                        "piecesPerSecond" (0: no pause), "failAtPiece" (the stream breaks
//                        off before that piece, counted from 0), "firstPieceDelayMs",
//                        "holdFile" and "holdAfterPieces" (1): the reply sends that many
//                        pieces and waits until that file exists; a file that holds a
//                        number N lets it go on to N pieces in all and wait again, an empty
//                        one to its end (the end of a reply follows its last piece at once);
//                        FILE.taken is written once a chat has taken this script, and
//                        FILE.sent holds the pieces a held reply has sent
//   --agent-script FILE  the steps of the agent's requests (chats that offer tools): a JSON
//                        array, one step taken off its front per request; a step is
//                        {"tool": NAME, "arguments": {...}} (a tool call), {"reply": TEXT}
//                        (the final answer) or {"hold": true} (the request waits until
//                        FILE.released exists, then fails); a step with "pause": true
//                        writes the request's body to FILE.paused, waits until
//                        FILE.resumed exists, removes it and answers as usual; a
//                        step's "delayMs" answers it that much later; an argument
//                        "$last.KEY" is that key of the newest tool result and
//                        "$element:LABEL" the number of its snapshot line holding LABEL;
//                        without a step,
//                        the request is answered as a plain chat; a desktop planner's
//                        request (a "format" schema and a "<snapshot>") takes a step
//                        {"plan": {...}} and answers that decision, where "$element:LABEL"
//                        is the number of the snapshot line holding LABEL and
//                        "$application:NAME" the ID of the listed application so named
// Ends cleanly on SIGTERM or SIGINT.

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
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
    std::string modelsFile;
    std::vector<std::string> tools;
    int listDelayMs = 0;
    std::string signalLog;
    std::string script;
    std::string agentScript;
};

struct Listed {
    std::string name;
    std::string parameterSize = "1.2B";
    std::string quantization = "Q4_K_M";
};

// One chat's reply as the script file says.
struct ReplyScript {
    std::string reply;
    std::size_t pieceSize = 0;
    double piecesPerSecond = 0;
    std::optional<std::size_t> failAtPiece;
    int firstPieceDelayMs = 0;
    // Waits after `holdAfter` pieces until this file exists; empty: never waits.
    std::string holdFile;
    std::size_t holdAfter = 1;
    // A JSON array of questions answered to the follow-up question request.
    std::string followUps;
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
        } else if (option == "--models-file") {
            options.modelsFile = value;
        } else if (option == "--tools") {
            options.tools.push_back(value);
        } else if (option == "--list-delay-ms") {
            options.listDelayMs = std::atoi(value.c_str());
        } else if (option == "--signal-log") {
            options.signalLog = value;
        } else if (option == "--script") {
            options.script = value;
        } else if (option == "--agent-script") {
            options.agentScript = value;
        } else {
            return false;
        }
    }
    if (options.models.empty() && options.modelsFile.empty()) options.models.push_back("tiny:1b");
    if (options.replies.empty()) options.replies.push_back("Hello from the scripted engine.");
    return options.port > 0 && options.port < 65536 && options.tokenDelayMs >= 0;
}

const char* const createdAt = "2025-01-01T00:00:00Z";

json modelDetails(const Listed& model = {}) {
    return {{"parent_model", ""},
            {"format", "gguf"},
            {"family", "llama"},
            {"families", json::array({"llama"})},
            {"parameter_size", model.parameterSize},
            {"quantization_level", model.quantization}};
}

// The models of the command line, then those of the models file as it reads now.
std::vector<Listed> listed(const Options& options) {
    std::vector<Listed> models;
    for (const auto& name : options.models) models.push_back({name});
    if (options.modelsFile.empty()) return models;
    std::ifstream file(options.modelsFile);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        Listed model;
        const auto first = line.find('\t');
        model.name = line.substr(0, first);
        if (first != std::string::npos) {
            const auto second = line.find('\t', first + 1);
            model.parameterSize =
                line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (second != std::string::npos) model.quantization = line.substr(second + 1);
        }
        models.push_back(model);
    }
    return models;
}

json tags(const Options& options) {
    json models = json::array();
    for (const auto& model : listed(options)) {
        models.push_back({{"name", model.name},
                          {"model", model.name},
                          {"modified_at", createdAt},
                          {"size", 807694336},
                          {"digest", std::string(64, 'a')},
                          {"details", modelDetails(model)}});
    }
    return {{"models", models}};
}

bool known(const Options& options, const std::string& name) {
    for (const auto& model : listed(options)) {
        if (model.name == name) return true;
    }
    return false;
}

json show(bool tools) {
    return {
        {"license", ""},
        {"modelfile", ""},
        {"parameters", "stop \"<|eot_id|>\""},
        {"template", "{{ .Prompt }}"},
        {"details", modelDetails()},
        {"model_info",
         {{"general.architecture", "llama"}, {"general.parameter_count", 1235814432}, {"llama.context_length", 8192}}},
        {"capabilities", tools ? json::array({"completion", "tools"}) : json::array({"completion"})},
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

std::optional<ReplyScript> readScript(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream file(path);
    if (!file) return std::nullopt;
    json value = json::parse(file, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    ReplyScript script;
    script.reply = value.value("reply", std::string("Hello from the scripted engine."));
    script.pieceSize = value.value("pieceSize", std::size_t{0});
    script.piecesPerSecond = value.value("piecesPerSecond", 0.0);
    if (value.contains("failAtPiece") && value["failAtPiece"].is_number_unsigned())
        script.failAtPiece = value["failAtPiece"].get<std::size_t>();
    script.firstPieceDelayMs = value.value("firstPieceDelayMs", 0);
    script.holdFile = value.value("holdFile", std::string());
    script.holdAfter = value.value("holdAfterPieces", std::size_t{1});
    if (value.contains("followUps") && value["followUps"].is_array()) script.followUps = value["followUps"].dump();
    return script;
}

// Pieces of `size` bytes, never splitting a UTF-8 sequence.
std::vector<std::string> fixedPieces(const std::string& reply, std::size_t size) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < reply.size()) {
        std::size_t end = std::min(reply.size(), start + size);
        while (end < reply.size() && (static_cast<unsigned char>(reply[end]) & 0xC0) == 0x80) ++end;
        pieces.push_back(reply.substr(start, end - start));
        start = end;
    }
    return pieces;
}

// How many pieces in all a held reply may have sent: `after` until its hold file exists,
// then the number the file holds, or every piece when it holds none.
std::size_t allowedPieces(const std::string& holdFile, std::size_t after) {
    std::ifstream file(holdFile);
    if (!file) return after;
    std::size_t allowed = 0;
    if (file >> allowed) return std::max(allowed, after);
    return std::numeric_limits<std::size_t>::max();
}

// Notes beside the hold file how many pieces the held reply has sent, whole for a reader.
void noteSent(const std::string& holdFile, std::size_t sent) {
    std::ostringstream name;
    name << holdFile << ".sent." << std::this_thread::get_id();
    const std::string temporary = name.str();
    std::ofstream(temporary) << sent << "\n";
    std::rename(temporary.c_str(), (holdFile + ".sent").c_str());
}

// Takes the first step of the agent script off the file; none when there is none, or when
// `planner` differs from whether that step is a planner's ("plan").
std::optional<json> takeAgentStep(const std::string& path, std::mutex& mutex, bool planner = false) {
    if (path.empty()) return std::nullopt;
    std::lock_guard lock(mutex);
    std::ifstream file(path);
    if (!file) return std::nullopt;
    json steps = json::parse(file, nullptr, false);
    if (!steps.is_array() || steps.empty()) return std::nullopt;
    json step = steps.front();
    if (!step.is_object() || step.contains("plan") != planner) return std::nullopt;
    steps.erase(steps.begin());
    const std::string temporary = path + ".tmp";
    std::ofstream(temporary) << steps.dump();
    std::rename(temporary.c_str(), path.c_str());
    return step;
}

// The newest tool result of the request, as JSON; null when there is none or it is not JSON.
json lastToolResult(const json& body) {
    if (!body.is_object() || !body.contains("messages") || !body["messages"].is_array()) return nullptr;
    for (auto message = body["messages"].rbegin(); message != body["messages"].rend(); ++message)
        if (message->is_object() && message->value("role", "") == "tool") {
            json result = json::parse(message->value("content", ""), nullptr, false);
            // The agent wraps a tool's own text as {"ok", "output"}.
            if (result.is_object() && result.contains("output") && result["output"].is_string())
                return json::parse(result["output"].get<std::string>(), nullptr, false);
            return result;
        }
    return nullptr;
}

// The number of the first "[N] ..." line of `text` that holds `label`; null when none does.
json elementNumber(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find('[');
        const auto end = line.find(']');
        if (start == std::string::npos || end == std::string::npos || end < start) continue;
        if (line.find(label) == std::string::npos) continue;
        return std::stoi(line.substr(start + 1, end - start - 1));
    }
    return nullptr;
}

// An argument "$last.KEY" becomes that key of the newest tool result (of its first
// element when it is an array), and "$element:LABEL" the number of the first "[N] ..."
// line of its "text" that holds LABEL.
json resolvedArgument(const json& value, const json& last) {
    if (value.is_object()) {
        json resolved = json::object();
        for (const auto& [key, member] : value.items()) resolved[key] = resolvedArgument(member, last);
        return resolved;
    }
    if (last.is_array() && !last.empty()) return resolvedArgument(value, last.front());
    if (!value.is_string() || !last.is_object()) return value;
    const std::string text = value.get<std::string>();
    if (text.rfind("$last.", 0) == 0) return last.value(text.substr(6), json());
    if (text.rfind("$element:", 0) == 0 && last.contains("text") && last["text"].is_string()) {
        json number = elementNumber(last["text"].get<std::string>(), text.substr(9));
        if (!number.is_null()) return number;
    }
    return value;
}

// The planner's decision of a {"plan": {...}} step, its "$element:" and "$application:"
// values filled from the request's snapshot and application list.
json plannedDecision(const json& plan, const json& body) {
    std::string user;
    if (body.contains("messages") && body["messages"].is_array())
        for (const auto& message : body["messages"])
            if (message.is_object() && message.value("role", "") == "user") user = message.value("content", "");
    const auto between = [&user](const std::string& open, const std::string& close) {
        const auto start = user.find(open);
        const auto end = user.find(close, start == std::string::npos ? 0 : start);
        if (start == std::string::npos || end == std::string::npos) return std::string();
        return user.substr(start + open.size(), end - start - open.size());
    };
    json decision = plan;
    for (auto& [key, value] : decision.items()) {
        if (!value.is_string()) continue;
        const std::string text = value.get<std::string>();
        if (text.rfind("$element:", 0) == 0)
            value = elementNumber(between("<snapshot>", "</snapshot>"), text.substr(9));
        if (text.rfind("$application:", 0) == 0) {
            std::istringstream lines(between("<applications>", "</applications>"));
            for (std::string line; std::getline(lines, line);) {
                const auto bar = line.find(" | ");
                if (bar != std::string::npos && line.find(text.substr(13), bar) != std::string::npos) {
                    value = line.substr(0, bar);
                    break;
                }
            }
        }
    }
    return decision;
}

json agentLine(const std::string& model, const json& step, const json& body) {
    json line = chatLine(model, step.value("reply", std::string()), true, 12);
    if (step.contains("tool"))
        line["message"]["tool_calls"] = json::array(
            {{{"function",
               {{"name", step["tool"]},
                {"arguments", resolvedArgument(step.value("arguments", json::object()), lastToolResult(body))}}}}});
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: tessal_scripted_engine [--port N] [--model NAME]... [--reply TEXT]... "
                     "[--token-delay-ms N] [--log FILE] [--script FILE]\n";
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
    engine.setArrivalLogger([&](const tessal::test::RecordedHttpRequest& request) {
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
    engine.route("GET", "/api/tags", [&options](const httplib::Request&, httplib::Response& response) {
        if (options.listDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options.listDelayMs));
        response.set_content(tags(options).dump(), "application/json");
    });
    engine.answer("GET", "/api/ps", 200, json{{"models", json::array()}}.dump());
    engine.respond("POST", "/api/show", [&options](const std::string& body) -> std::pair<int, std::string> {
        json request = json::parse(body, nullptr, false);
        std::string name = request.is_object() ? request.value("model", request.value("name", "")) : "";
        if (!known(options, name)) return {404, errorBody("model '" + name + "' not found").dump()};
        const bool tools = std::find(options.tools.begin(), options.tools.end(), name) != options.tools.end();
        return {200, show(tools).dump()};
    });

    auto chats = std::make_shared<std::atomic<std::size_t>>(0);
    std::mutex agentMutex;
    std::atomic<bool> stopping = false;
    engine.route(
        "POST", "/api/chat",
        [&options, chats, &agentMutex, &stopping](const httplib::Request& request, httplib::Response& response) {
            json body = json::parse(request.body, nullptr, false);
            std::string model = body.is_object() ? body.value("model", "") : "";
            if (!known(options, model)) {
                response.status = 404;
                response.set_content(errorBody("model '" + model + "' not found").dump(), "application/json");
                return;
            }
            const bool offersTools =
                body.is_object() && body.contains("tools") && body["tools"].is_array() && !body["tools"].empty();
            const bool plans = body.is_object() && !offersTools && body.contains("format") &&
                               body["format"].is_object() && request.body.find("<snapshot>") != std::string::npos;
            if (plans) {
                if (auto step = takeAgentStep(options.agentScript, agentMutex, true)) {
                    const std::string decision = plannedDecision((*step)["plan"], body).dump();
                    if (body.value("stream", true) == false) {
                        response.set_content(chatLine(model, decision, true, 1).dump(), "application/json");
                    } else {
                        response.set_content(chatLine(model, decision, false, 0).dump() + "\n" +
                                                 chatLine(model, "", true, 1).dump() + "\n",
                                             "application/x-ndjson");
                    }
                    return;
                }
            }
            if (offersTools) {
                if (auto step = takeAgentStep(options.agentScript, agentMutex)) {
                    if (step->value("hold", false)) {
                        const std::string released = options.agentScript + ".released";
                        while (!stopping && !std::ifstream(released))
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        response.status = 500;
                        response.set_content(errorBody("released").dump(), "application/json");
                        return;
                    }
                    if (step->value("pause", false)) {
                        const std::string resumed = options.agentScript + ".resumed";
                        std::ofstream(options.agentScript + ".paused") << request.body;
                        while (!stopping && !std::ifstream(resumed))
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        std::error_code ignored;
                        std::filesystem::remove(resumed, ignored);
                    }
                    const auto due =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(step->value("delayMs", 0));
                    while (!stopping && std::chrono::steady_clock::now() < due)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    response.set_content(agentLine(model, *step, body).dump(), "application/json");
                    return;
                }
            }
            std::size_t index = std::min(chats->fetch_add(1), options.replies.size() - 1);
            ReplyScript script{options.replies[index], 0, 0, std::nullopt, 0, {}, 1, {}};
            auto delay = std::chrono::milliseconds(options.tokenDelayMs);
            const bool followUpQuestions = request.body.find("suggested follow-up questions") != std::string::npos;
            if (auto scripted = readScript(options.script)) {
                script = *scripted;
                delay = std::chrono::milliseconds(
                    script.piecesPerSecond > 0 ? static_cast<long>(1000.0 / script.piecesPerSecond) : 0);
                // Only a reply is held, never the follow-up questions of the one before it.
                if (followUpQuestions) script.holdFile.clear();
                // Tells the test that a held reply has its script, so that it may write the next.
                if (!script.holdFile.empty()) std::ofstream(script.holdFile + ".taken");
            }
            // The follow-up question request gets the script's questions, when it has some.
            if (!script.followUps.empty() && followUpQuestions) {
                const std::string answer = json{{"questions", json::parse(script.followUps)}}.dump();
                if (body.is_object() && body.value("stream", true) == false) {
                    response.set_content(chatLine(model, answer, true, 1).dump(), "application/json");
                } else {
                    response.set_content(
                        chatLine(model, answer, false, 0).dump() + "\n" + chatLine(model, "", true, 1).dump() + "\n",
                        "application/x-ndjson");
                }
                return;
            }
            const std::string& reply = script.reply;
            if (body.is_object() && body.value("stream", true) == false) {
                response.set_content(chatLine(model, reply, true, tokens(reply).size()).dump(), "application/json");
                return;
            }
            auto pieces = std::make_shared<std::vector<std::string>>(
                script.pieceSize > 0 ? fixedPieces(reply, script.pieceSize) : tokens(reply));
            auto next = std::make_shared<std::size_t>(0);
            const auto firstDelay = std::chrono::milliseconds(script.firstPieceDelayMs);
            const auto failAt = script.failAtPiece;
            const std::string holdFile = script.holdFile;
            const std::size_t holdAfter = script.holdAfter;
            response.set_chunked_content_provider(
                "application/x-ndjson", [model, pieces, next, delay, firstDelay, failAt, holdFile, holdAfter,
                                         &stopping](std::size_t, httplib::DataSink& sink) {
                    std::string line;
                    if (failAt && *next == *failAt) return false;  // the connection breaks off
                    // A held reply waits before a piece until the test lets it go on; its end
                    // follows its last piece.
                    if (!holdFile.empty() && *next < pieces->size())
                        while (*next >= allowedPieces(holdFile, holdAfter)) {
                            if (stopping) return false;
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        }
                    if (*next < pieces->size()) {
                        std::this_thread::sleep_for(*next > 0 ? delay : firstDelay);
                        line = chatLine(model, (*pieces)[(*next)++], false, 0).dump() + "\n";
                        if (!sink.write(line.data(), line.size())) return false;
                        if (!holdFile.empty()) noteSent(holdFile, *next);
                        return true;
                    }
                    line = chatLine(model, "", true, pieces->size()).dump() + "\n";
                    if (!sink.write(line.data(), line.size())) return false;
                    sink.done();
                    return true;
                });
        });

    // A pull: the manifest, a quarter of the bytes, then the same line again every
    // 200 ms while the script's ".pull-hold" file exists (a download the test can
    // pause), then the rest and "success"; the tag is then listed as installed.
    engine.route("POST", "/api/pull", [&options](const httplib::Request& request, httplib::Response& response) {
        json body = json::parse(request.body, nullptr, false);
        const std::string model = body.is_object() ? body.value("model", body.value("name", "")) : "";
        const std::string hold = options.script.empty() ? std::string() : options.script + ".pull-hold";
        auto step = std::make_shared<int>(0);
        const long long total = 1'000'000'000;
        response.set_chunked_content_provider(
            "application/x-ndjson", [&options, model, hold, step, total](std::size_t, httplib::DataSink& sink) {
                std::string line;
                const auto progress = [&](long long completed) {
                    return json{{"status", "pulling sha256:0123"},
                                {"digest", "sha256:0123"},
                                {"total", total},
                                {"completed", completed}}
                               .dump() +
                           "\n";
                };
                switch (*step) {
                    case 0:
                        line = json{{"status", "pulling manifest"}}.dump() + "\n";
                        ++*step;
                        break;
                    case 1:
                        std::this_thread::sleep_for(std::chrono::milliseconds(200));
                        line = progress(total / 4);
                        if (hold.empty() || !std::ifstream(hold).good()) ++*step;
                        break;
                    case 2:
                        line = progress(total) + json{{"status", "verifying sha256 digest"}}.dump() + "\n" +
                               json{{"status", "success"}}.dump() + "\n";
                        if (!options.modelsFile.empty())
                            std::ofstream(options.modelsFile, std::ios::app) << model << "\n";
                        if (!sink.write(line.data(), line.size())) return false;
                        sink.done();
                        return true;
                }
                return sink.write(line.data(), line.size());
            });
    });

    // An import: the blob upload is taken as it comes, then the create streams its
    // stages and "success", after which the model is listed as installed (":latest"
    // added to a name without a tag, as the engine does).
    engine.route("POST", "/api/blobs/sha256:[0-9a-f]{64}",
                 [](const httplib::Request&, httplib::Response& response) { response.status = 201; });
    engine.route("POST", "/api/create", [&options](const httplib::Request& request, httplib::Response& response) {
        json body = json::parse(request.body, nullptr, false);
        std::string model = body.is_object() ? body.value("model", "") : "";
        if (model.empty() || !body.contains("files")) {
            response.status = 400;
            response.set_content(errorBody("no model or files").dump(), "application/json");
            return;
        }
        if (model.find(':') == std::string::npos) model += ":latest";
        std::string lines;
        for (const char* status : {"parsing GGUF", "using existing layer", "writing manifest", "success"})
            lines += json{{"status", status}}.dump() + "\n";
        if (!options.modelsFile.empty()) std::ofstream(options.modelsFile, std::ios::app) << model << "\n";
        response.set_content(lines, "application/x-ndjson");
    });

    if (!engine.start(options.port)) {
        std::cerr << "tessal_scripted_engine: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    std::cerr << "tessal_scripted_engine: listening on 127.0.0.1:" << options.port << "\n";
    int received = 0;
    sigwait(&stopSignals, &received);
    stopping = true;
    if (!options.signalLog.empty())
        std::ofstream(options.signalLog) << (received == SIGTERM ? "SIGTERM" : "SIGINT") << "\n";
    engine.stop();
    return 0;
}
