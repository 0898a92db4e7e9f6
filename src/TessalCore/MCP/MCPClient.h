#pragma once

// One live connection to one MCP server: the handshake, the server's tool list read
// page by page, tool calls within the connection's permission, and the end of the
// connection. Messages travel over Streamable HTTP or a local server's standard
// streams. Any thread may call it; one connect or tool call runs at a time (a second
// one fails as busy), and a disconnect from another thread wakes the one that waits.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/HttpClient.h"
#include "Platform/Uuid.h"
#include "TessalCore/MCP/MCPConnectionProfile.h"
#include "TessalCore/MCP/MCPConnectionSecrets.h"
#include "TessalCore/MCP/MCPTool.h"
#include "TessalCore/MCP/MCPToolResult.h"

namespace tessal {

class MCPStdioTransport;

class MCPClient {
public:
    static constexpr const char* requestedProtocolVersion = "2025-11-25";
    static constexpr const char* supportedProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
    static constexpr std::size_t maximumBytes = 4'194'304;  // one HTTP response
    static constexpr std::size_t maximumToolNameCharacters = 128;
    static constexpr std::size_t maximumToolDescriptionBytes = 16384;
    static constexpr std::size_t maximumToolBytes = 65536;
    static constexpr std::size_t maximumTools = 256;
    static constexpr std::size_t maximumToolListBytes = 1'048'576;
    static constexpr std::size_t maximumCursorBytes = 4096;
    static constexpr std::size_t maximumCursors = 32;
    static constexpr std::size_t maximumArgumentBytes = 262'144;
    static constexpr std::size_t maximumSessionIDBytes = 4096;
    static constexpr double minimumTimeout = 0.1;
    static constexpr double maximumTimeout = 300;

    // Validates the profile and the secrets and checks the time-out (0.1 to 300 s).
    // `configuration` carries the test seams (resolve overrides, CA bundle); its time-outs
    // and proxy use are set here: no proxy for a loopback endpoint, the environment's
    // proxies otherwise. Throws MCPError::configuration.
    MCPClient(MCPConnectionProfile profile, MCPConnectionSecrets secrets, double timeoutSeconds,
              HttpSessionConfiguration configuration = {});
    // Stops every transfer and closes a local server.
    ~MCPClient();
    MCPClient(const MCPClient&) = delete;
    MCPClient& operator=(const MCPClient&) = delete;

    const MCPConnectionProfile& profile() const { return profile_; }

    // The server's tools, in its order; the same list without a message when already
    // connected. Throws MCPError or CancellationError.
    std::vector<MCPTool> connect();
    // The tools the last connect left out for breaking the tool limits, in the server's order.
    std::vector<MCPLeftOutTool> leftOutTools() const;
    // Calls one connected tool; a tool that is not read-only needs an askForWrites
    // profile and `approved` (the user approved this very call). A result whose isError
    // is set is returned like any other. Throws MCPError or CancellationError.
    MCPToolResult callTool(const std::string& name, const DevelopmentJSONObject& arguments, bool approved);
    // Ends the connection: closes a local server (its whole group), stops running
    // transfers and ends the server's HTTP session. Never fails.
    void disconnect();

private:
    // What one connect or tool call remembers: the revision it started under, its own stop
    // source (stopped by disconnect() or by its caller's cancellation) and its caller's token.
    struct Operation {
        Uuid revision;
        std::shared_ptr<std::stop_source> stop = std::make_shared<std::stop_source>();
        std::stop_token caller;
    };

    std::vector<MCPTool> connectSteps(Operation& operation);
    // Sends one request under a new id (set in `id`) and returns the reply's text.
    std::string exchange(const std::string& method, const DevelopmentJSONObject& params, std::string& id);
    // The checked reply's "result", read whole.
    DevelopmentJSONObject request(const std::string& method, const DevelopmentJSONObject& params);
    void notify(const std::string& method);
    HttpRequest httpRequest(std::optional<std::string> body) const;
    // The text of the reply to `expectedID`; nothing for a notification.
    std::string exchangeHTTP(const std::string& body, const std::optional<std::string>& expectedID);
    std::optional<std::string> consumeEvent(std::string data, const std::string& expectedID);
    std::exception_ptr normalized(std::exception_ptr error, const Operation& operation) const;
    std::shared_ptr<MCPStdioTransport> currentStdio() const;
    template <typename Work>
    auto runOperation(Operation& operation, Work work) -> decltype(work());

    MCPConnectionProfile profile_;
    MCPConnectionSecrets secrets_;
    double timeout_;
    std::unique_ptr<HttpClient> session_;

    // Guards everything below; never held across an exchange.
    mutable std::mutex mutex_;
    std::shared_ptr<MCPStdioTransport> stdio_;
    std::optional<std::string> sessionID_;
    std::optional<std::string> protocolVersion_;
    bool connected_ = false;
    bool busy_ = false;
    bool disconnecting_ = false;
    std::vector<MCPTool> tools_;
    std::vector<MCPLeftOutTool> leftOutTools_;
    Uuid revision_ = Uuid::random();
    // Stopped by disconnect(): wakes the running connect or tool call wherever it waits.
    std::shared_ptr<std::stop_source> operationStop_;
};

}  // namespace tessal
