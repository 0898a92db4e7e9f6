// Peak memory of an MCP client that is sent one tools/list page of 4 MiB, over standard
// streams and over HTTP (a JSON body and an event stream), for pages of several shapes.
// Every page is refused; what counts is how much the client holds meanwhile. Each case
// runs in a process of its own and reports its resident memory before connecting and
// its peak while connecting. Aim: a peak at most 32 MiB above the resident memory.
//     build/bench/MCPToolPageMemoryBench
// A server of the page, for the cases: MCPToolPageMemoryBench --serve SHAPE
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Json.h"
#include "TessalCore/MCP/MCPClient.h"

namespace {

using namespace tessal;

constexpr std::size_t kPageBytes = 4'194'304;
const char* const kShapes[] = {"small-tools", "large-schemas", "one-description", "dense-array"};

std::string tool(const std::string& name, const std::string& description, const std::string& schemaMembers) {
    return R"({"name":")" + name + R"(","description":")" + description + R"(","inputSchema":{"type":"object")" +
           schemaMembers + R"(},"annotations":{"readOnlyHint":true}})";
}

// The tools of `shape` as the elements of a JSON array, without its brackets.
std::string toolElements(const std::string& shape, std::size_t bytes) {
    std::string elements;
    auto append = [&](const std::string& element) {
        if (elements.size() + element.size() + 1 > bytes) return false;
        if (!elements.empty()) elements.push_back(',');
        elements += element;
        return true;
    };
    if (shape == "small-tools") {
        // Many ordinary tools: refused for their number.
        for (int index = 0;; ++index) {
            std::string number = std::to_string(index);
            if (!append(tool("read_record_" + number, "Reads the record number " + number + ".",
                             R"(,"properties":{"id":{"type":"string"}},"required":["id"])"))) {
                break;
            }
        }
    } else if (shape == "large-schemas") {
        // Tools of 60 KiB each, every one within its own limit: refused for the list's size.
        std::string properties;
        for (int index = 0; properties.size() < 60'000; ++index) {
            if (!properties.empty()) properties.push_back(',');
            properties += "\"p" + std::to_string(index) + R"(":{"type":"integer","minimum":0})";
        }
        for (int index = 0;; ++index) {
            std::string name = "query_" + std::to_string(index);
            if (!append(tool(name, "Runs a query.", ",\"properties\":{" + properties + "}"))) break;
        }
    } else if (shape == "one-description") {
        append(tool("describe", std::string(bytes - 200, 'd'), ""));
    } else {
        // One schema of small numbers: the densest tree a page can make.
        std::string values;
        values.reserve(bytes);
        while (values.size() + 200 < bytes) values += values.empty() ? "0" : ",0";
        append(tool("choose", "Chooses.", ",\"enum\":[" + values + "]"));
    }
    return elements;
}

// One reply of exactly `bytes` bytes for the request `id` (JSON text), padded with spaces.
std::string pageReply(const std::string& shape, const std::string& id, std::size_t bytes) {
    const std::string head = R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"tools":[)";
    const std::string tail = "]}}";
    std::string elements = toolElements(shape, bytes - head.size() - tail.size());
    std::string padding(bytes - head.size() - tail.size() - elements.size(), ' ');
    return head + elements + padding + tail;
}

std::string initializeReply(const std::string& id) {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{"protocolVersion":"2025-06-18",)" +
           R"("capabilities":{"tools":{}},"serverInfo":{"name":"bench","version":"1"}}})";
}

// The server on standard streams.
int serve(const std::string& shape) {
    std::string line;
    while (std::getline(std::cin, line)) {
        auto message = nlohmann::json::parse(line, nullptr, false);
        if (!message.is_object() || !message.contains("id")) continue;
        std::string id = message["id"].dump();
        std::string method = message.value("method", "");
        // With its newline, the line fills the client's buffer.
        std::string reply = method == "initialize" ? initializeReply(id) : pageReply(shape, id, kPageBytes - 1);
        std::cout << reply << '\n' << std::flush;
    }
    return 0;
}

// The server over HTTP, in a process of its own; the client sees its port.
pid_t startHTTPServer(const std::string& shape, bool events, int& port) {
    int ready[2];
    if (::pipe(ready) != 0) std::abort();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        httplib::Server server;
        server.Post("/mcp", [&](const httplib::Request& request, httplib::Response& response) {
            auto message = nlohmann::json::parse(request.body, nullptr, false);
            if (!message.is_object() || !message.contains("id")) {
                response.status = 202;
                return;
            }
            std::string id = message["id"].dump();
            // The whole body, or the whole event stream, is as long as a response may be.
            const std::string eventFrame = "data: \n\n";
            std::string body = message.value("method", "") == "initialize"
                                   ? initializeReply(id)
                                   : pageReply(shape, id, kPageBytes - (events ? eventFrame.size() : 0));
            if (events) {
                response.set_content("data: " + body + "\n\n", "text/event-stream");
            } else {
                response.set_content(body, "application/json");
            }
        });
        int bound = server.bind_to_any_port("127.0.0.1");
        [[maybe_unused]] auto written = ::write(ready[1], &bound, sizeof bound);
        server.listen_after_bind();
        std::_Exit(0);
    }
    ::close(ready[1]);
    if (::read(ready[0], &port, sizeof port) != sizeof port) std::abort();
    ::close(ready[0]);
    return pid;
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return -1;
}

struct Measure {
    long residentKiB = 0;
    long peakKiB = 0;
    std::string outcome;
};

// Connects once; the peak counts from the start of the connection.
Measure connectOnce(MCPClient& client) {
    Measure measure;
    measure.residentKiB = statusKiB("VmRSS:");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    try {
        client.connect();
        measure.outcome = "accepted";
    } catch (const std::exception& error) {
        measure.outcome = error.what();
    }
    measure.peakKiB = statusKiB("VmHWM:");
    return measure;
}

void runCase(const std::string& shape, const std::string& transport, const std::string& self) {
    pid_t server = 0;
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Bench";
    profile.enabled = true;
    profile.permission = MCPPermission::readOnly;
    if (transport == "stdio") {
        profile.transport = MCPTransport::stdio;
        profile.command = self;
        profile.arguments = {"--serve", shape};
    } else {
        int port = 0;
        server = startHTTPServer(shape, transport == "http-events", port);
        profile.transport = MCPTransport::http;
        profile.endpoint = "http://127.0.0.1:" + std::to_string(port) + "/mcp";
    }
    Measure measure;
    {
        MCPClient client(profile, {}, 60);
        measure = connectOnce(client);
    }
    if (server > 0) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
    std::printf("%-16s %-12s %8.1f %8.1f %8.1f  %s\n", shape.c_str(), transport.c_str(), measure.residentKiB / 1024.0,
                measure.peakKiB / 1024.0, (measure.peakKiB - measure.residentKiB) / 1024.0, measure.outcome.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--serve") return serve(argv[2]);
    std::vector<char> path(4096);
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return 1;
    const std::string self(path.data(), static_cast<std::size_t>(length));
    std::printf("%-16s %-12s %8s %8s %8s  %s\n", "page", "transport", "RSS MiB", "peak", "growth", "outcome");
    for (const char* shape : kShapes) {
        for (const char* transport : {"stdio", "http-json", "http-events"}) {
            // A process per case, so that no case inherits another's peak or freed memory.
            std::fflush(stdout);
            pid_t pid = ::fork();
            if (pid == 0) {
                runCase(shape, transport, self);
                std::_Exit(0);
            }
            ::waitpid(pid, nullptr, 0);
        }
    }
    return 0;
}
