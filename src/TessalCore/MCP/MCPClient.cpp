/*
 * Keeps the connection's state under a single mutex while messages travel outside it. connect()
 * and callTool() claim busy_, note the current revision_ and publish a stop source, then do their
 * work inside runOperation(). Requests pass through exchange() to HTTP or to the stdio transport,
 * and checkReply() judges the answer. disconnect() replaces revision_ and fires the stop source,
 * so a running operation can tell that its connection is gone. A failed operation puts its error
 * through normalized() before releasing busy_ and throwing.
 */
#include "TessalCore/MCP/MCPClient.h"

#include <cmath>
#include <set>

#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/URLComponents.h"
#include "TessalCore/MCP/MCPEndpoint.h"
#include "TessalCore/MCP/MCPError.h"
#include "TessalCore/MCP/MCPMessageReader.h"
#include "TessalCore/MCP/MCPStdioTransport.h"

namespace tessal {

namespace {

bool isSupportedVersion(const std::string& version) {
    for (const char* supported : MCPClient::supportedProtocolVersions) {
        if (version == supported) return true;
    }
    return false;
}

// The pointer leads into `object`, so it holds only while that object lives unchanged; null means
// the key is absent.
const DevelopmentJSONValue* member(const DevelopmentJSONObject& object, const std::string& key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

// The checks of every reply, before its result is looked at.
void checkReply(const MCPReplyHead& reply, const std::string& id) {
    // The id is the random one exchange() made for this request, so an answer to an earlier
    // request does not pass.
    if (!reply.jsonrpc || *reply.jsonrpc != DevelopmentJSONValue("2.0") || !reply.id ||
        *reply.id != DevelopmentJSONValue(id)) {
        throw MCPError::protocolError("The MCP server returned a mismatched response.");
    }
    // An error with a usable code wins over any result. The code is cut toward zero, so -32000.7
    // is reported as -32000; one that is not a number, or lies beyond ±2147483647, falls through
    // to the result check.
    if (reply.errorHasMembers && reply.errorCode) {
        std::optional<double> number = reply.errorCode->numberValue();
        if (number && std::isfinite(*number) && std::fabs(*number) <= 2147483647.0) {
            throw MCPError::server(static_cast<std::int64_t>(std::trunc(*number)));
        }
    }
    if (!reply.resultIsObject) throw MCPError::protocolError("The MCP server returned an invalid result.");
}

}  // namespace

MCPClient::MCPClient(MCPConnectionProfile profile, MCPConnectionSecrets secrets, double timeoutSeconds,
                     HttpSessionConfiguration configuration)
    : profile_(profile.validated()), secrets_(secrets.validated()), timeout_(timeoutSeconds) {
    // NaN compares false with both bounds, so the range tests alone would let it through;
    // isfinite() stops it.
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds < minimumTimeout || timeoutSeconds > maximumTimeout) {
        throw MCPError::configuration("MCP timeout must be between 0.1 and 300 seconds.");
    }
    // Rounded up so that a fraction of a millisecond never shortens the limit: 0.1234 s gives
    // 123.4 and becomes 124 ms.
    auto milliseconds = std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(timeoutSeconds * 1000)));
    configuration.requestTimeout = milliseconds;
    configuration.resourceTimeout = milliseconds;
    configuration.connectTimeout = std::min(configuration.connectTimeout, milliseconds);
    // The proxy decision reads the endpoint's host once.
    bool loopback = false;
    // A stdio profile has had its endpoint cleared by validated(), so there is no host to look at
    // and `loopback` stays false.
    if (profile_.transport == MCPTransport::http) {
        auto url = URLComponents::parse(profile_.endpoint);
        loopback = url && url->host && MCPEndpoint::isLoopbackHost(*url->host);
    }
    configuration.useSystemProxy = !loopback;
    session_ = std::make_unique<HttpClient>(std::move(configuration));
}

MCPClient::~MCPClient() {
    std::shared_ptr<MCPStdioTransport> transport;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock so that close() can run after the lock is released.
        transport = std::move(stdio_);
        if (operationStop_) operationStop_->request_stop();
    }
    session_->cancelAll();
    if (transport) transport->close();
}

std::shared_ptr<MCPStdioTransport> MCPClient::currentStdio() const {
    std::lock_guard lock(mutex_);
    return stdio_;
}

template <typename Work>
auto MCPClient::runOperation(Operation& operation, Work work) -> decltype(work()) {
    // If the caller's token is already stopped, the callback runs right here, before the work
    // starts. It holds its own reference to the stop source and is unregistered when this function
    // returns or throws.
    std::stop_callback linkCaller(operation.caller, [stop = operation.stop] { stop->request_stop(); });
    std::optional<decltype(work())> result;
    task::withStopToken(operation.stop->get_token(), [&] { result.emplace(work()); });
    return std::move(*result);
}

std::vector<MCPLeftOutTool> MCPClient::leftOutTools() const {
    std::lock_guard lock(mutex_);
    return leftOutTools_;
}

std::vector<MCPTool> MCPClient::connect() {
    Operation operation;
    operation.caller = task::currentStopToken();
    {
        std::lock_guard lock(mutex_);
        // Tested before connected_: connect() during a running tool call fails as busy even though
        // the tool list is already known.
        if (busy_ || disconnecting_) throw MCPError::busy();
        if (connected_) return tools_;
        if (!profile_.enabled) throw MCPError::configuration("Enable this MCP connection before connecting.");
        busy_ = true;
        // disconnect() puts a new random id in revision_, so a later difference from this copy
        // means the connection was ended while the operation ran.
        operation.revision = revision_;
        operationStop_ = operation.stop;
    }
    std::vector<MCPTool> tools;
    std::exception_ptr failure;
    try {
        tools = runOperation(operation, [&] { return connectSteps(operation); });
        std::lock_guard lock(mutex_);
        if (revision_ != operation.revision) throw MCPError::disconnected();
    } catch (...) {
        // Unwinding has released the guard taken in the try block by now; normalized() locks the
        // same non-recursive mutex and would deadlock otherwise.
        failure = normalized(std::current_exception(), operation);
    }

    std::shared_ptr<MCPStdioTransport> closing;
    {
        std::lock_guard lock(mutex_);
        // A failed connect leaves nothing half open: session, version and tools go, so the next
        // attempt starts with a fresh handshake. The transport is only moved out here and is
        // closed once the lock is free.
        if (failure) {
            closing = std::move(stdio_);
            sessionID_.reset();
            protocolVersion_.reset();
            tools_.clear();
            leftOutTools_.clear();
            connected_ = false;
        } else {
            tools_ = tools;
            connected_ = true;
        }
        busy_ = false;
        operationStop_.reset();
    }
    if (closing) closing->close();
    if (failure) std::rethrow_exception(failure);
    return tools;
}

std::vector<MCPTool> MCPClient::connectSteps(Operation& operation) {
    if (profile_.transport == MCPTransport::stdio) {
        auto transport = std::make_shared<MCPStdioTransport>(profile_, secrets_, timeout_);
        std::lock_guard lock(mutex_);
        // A disconnect that ran before stdio_ was set found no transport to close, so this one has
        // to be closed here instead of being stored.
        if (revision_ != operation.revision) {
            transport->close();
            throw MCPError::disconnected();
        }
        stdio_ = std::move(transport);
    }

    DevelopmentJSONObject initialize =
        request("initialize", DevelopmentJSONObject{
                                  {"protocolVersion", requestedProtocolVersion},
                                  {"capabilities", DevelopmentJSONObject{}},
                                  {"clientInfo", DevelopmentJSONObject{{"name", "Tessal"}, {"version", "1.0.0"}}},
                              });
    const DevelopmentJSONValue* version = member(initialize, "protocolVersion");
    // The server may answer with another version than the requested one; any entry of
    // supportedProtocolVersions is accepted, and that choice is what later messages carry.
    if (!version || !version->stringValue() || !isSupportedVersion(*version->stringValue())) {
        throw MCPError::protocolError("The MCP server selected an unsupported protocol version.");
    }
    {
        // Stored before the notification below, because httpRequest() reads the field and sends it
        // as a header from that message on.
        std::lock_guard lock(mutex_);
        protocolVersion_ = *version->stringValue();
    }
    notify("notifications/initialized");

    const DevelopmentJSONValue* capabilities = member(initialize, "capabilities");
    const DevelopmentJSONObject* capabilityObject = capabilities ? capabilities->objectValue() : nullptr;
    // Only the presence of the "tools" key counts; its value is not examined.
    if (!capabilityObject || capabilityObject->empty() || capabilityObject->count("tools") == 0) {
        throw MCPError::protocolError("This MCP server does not advertise tools.");
    }

    // Each page is read one tool at a time from its text, which is let go before the next.
    MCPToolList tools;
    std::set<std::string> cursors;
    DevelopmentJSONObject params;
    while (true) {
        task::checkCancellation();
        std::string id;
        std::string text = exchange("tools/list", params, id);
        MCPReplyHead page = MCPReplyHead::read(text, MCPReplyHead::Result::toolList);
        checkReply(page, id);
        if (!page.toolsIsArray) throw MCPError::protocolError("The MCP server returned an invalid tool list.");
        tools.readPage(text, page);
        // Frees the page's text before the next request. `page` is a separate object, so the
        // cursor read from it below stays valid.
        text = std::string();
        const std::optional<DevelopmentJSONValue>& next = page.nextCursor;
        if (!next || next->isNull()) break;
        const std::string* cursor = next->stringValue();
        // A repeated cursor would loop forever, so each must be new. The size is tested after the
        // insert: the 33rd distinct cursor fails, which allows at most 33 pages, the first one
        // being asked for without a cursor. An absent or null cursor ends the list, but an empty
        // string is an error.
        if (!cursor || cursor->empty() || cursor->size() > maximumCursorBytes || !cursors.insert(*cursor).second ||
            cursors.size() > maximumCursors) {
            throw MCPError::protocolError("The MCP server returned invalid pagination.");
        }
        params = DevelopmentJSONObject{{"cursor", *cursor}};
    }
    {
        // Set here rather than in connect(), which clears it again if the operation still fails.
        std::lock_guard lock(mutex_);
        leftOutTools_ = tools.leftOut();
    }
    return std::move(tools).take();
}

MCPToolResult MCPClient::callTool(const std::string& name, const DevelopmentJSONObject& arguments, bool approved) {
    Operation operation;
    operation.caller = task::currentStopToken();
    std::string encodedArguments;
    {
        std::lock_guard lock(mutex_);
        if (!connected_) throw MCPError::disconnected();
        // Points into tools_, which disconnect() may clear, so it must not be used after this lock
        // is released.
        const MCPTool* tool = nullptr;
        for (const MCPTool& candidate : tools_) {
            if (candidate.name == name) {
                tool = &candidate;
                break;
            }
        }
        if (!tool) throw MCPError::disconnected();
        if (busy_ || disconnecting_) throw MCPError::busy();
        // `approved` cannot widen a readOnly profile: the profile is tested first, and approval
        // matters only under askForWrites. Read-only tools skip both tests.
        if (!tool->isReadOnly()) {
            if (profile_.permission == MCPPermission::readOnly) {
                throw MCPError::configuration(
                    "This MCP connection allows read-only tools. Change its permission to review write operations.");
            }
            if (!approved) {
                throw MCPError::configuration(
                    "Review and approve this MCP tool call before allowing it to make changes.");
            }
        }
        // Measured on the compact encoding and before busy_ is set, so a refusal needs no cleanup.
        // Exactly 262,144 bytes still pass.
        if (compactByteCount(arguments) > maximumArgumentBytes) {
            throw MCPError::configuration("The MCP tool arguments exceed the size limit.");
        }
        busy_ = true;
        operation.revision = revision_;
        operationStop_ = operation.stop;
    }

    MCPToolResult result;
    std::exception_ptr failure;
    try {
        result = runOperation(operation, [&] {
            DevelopmentJSONObject reply =
                request("tools/call", DevelopmentJSONObject{{"name", name}, {"arguments", arguments}});
            task::checkCancellation();
            {
                std::lock_guard lock(mutex_);
                // A reply that arrives after a disconnect is dropped instead of being returned as
                // the result of a connection that has ended.
                if (revision_ != operation.revision) throw MCPError::disconnected();
            }
            return json::decode<MCPToolResult>(Json(reply));
        });
    } catch (...) {
        failure = normalized(std::current_exception(), operation);
    }
    {
        // Unlike a failed connect, a failed call keeps the session, the transport and the tool
        // list, so another call can follow.
        std::lock_guard lock(mutex_);
        busy_ = false;
        operationStop_.reset();
    }
    if (failure) std::rethrow_exception(failure);
    return result;
}

void MCPClient::disconnect() {
    std::shared_ptr<MCPStdioTransport> transport;
    std::shared_ptr<std::stop_source> running;
    std::optional<std::string> session;
    {
        std::lock_guard lock(mutex_);
        // A second disconnect returns at once and does not wait for the first to finish.
        if (disconnecting_) return;
        disconnecting_ = true;
        // Replaced before the stop source fires: normalized() compares revisions to report the
        // wake-up as a disconnect and not as a cancellation.
        revision_ = Uuid::random();
        connected_ = false;
        tools_.clear();
        transport = std::move(stdio_);
        // A shared copy, because the running operation resets operationStop_ when it ends.
        running = operationStop_;
        // Taken now: a connect that fails meanwhile clears the field.
        session = sessionID_;
    }
    if (running) running->request_stop();
    if (transport) {
        transport->close();
        transport.reset();
    }
    // Comes before the DELETE below, which would otherwise be cancelled along with the other
    // transfers.
    session_->cancelAll();

    if (profile_.transport == MCPTransport::http && session) {
        try {
            HttpRequest ending = httpRequest(std::nullopt);
            ending.method = "DELETE";
            ending.body.clear();
            bool replaced = false;
            // httpRequest() adds the header only if sessionID_ is still set. The copy taken above
            // is written over it or appended, so the DELETE names the session in both cases.
            for (auto& [name, value] : ending.headers) {
                if (name == "Mcp-Session-Id") {
                    value = *session;
                    replaced = true;
                }
            }
            if (!replaced) ending.headers.emplace_back("Mcp-Session-Id", *session);
            // Caps the wait at three seconds: a 300 s time-out gives 3000 ms, while 0.5 s stays at
            // 500 ms.
            auto limit = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(timeout_ * 1000)), 3000);
            ending.timeout = std::chrono::milliseconds(limit);
            session_->send(ending, 65536, 65536);
        } catch (...) {
            // The server ends a forgotten session on its own.
        }
    }

    // disconnecting_ has kept new operations out until now, so these resets cannot wipe the
    // session of a newer connection.
    std::lock_guard lock(mutex_);
    sessionID_.reset();
    protocolVersion_.reset();
    disconnecting_ = false;
}

std::string MCPClient::exchange(const std::string& method, const DevelopmentJSONObject& params, std::string& id) {
    id = Uuid::random().text();
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["id"] = id;
    message["method"] = method;
    message["params"] = Json(params);
    std::string body = json::writeCompact(message);

    if (profile_.transport == MCPTransport::http) return exchangeHTTP(body, id);
    // The shared pointer keeps the transport alive through the request even if disconnect() takes
    // it out of stdio_ meanwhile.
    auto transport = currentStdio();
    if (!transport) throw MCPError::disconnected();
    return transport->request(body, id);
}

DevelopmentJSONObject MCPClient::request(const std::string& method, const DevelopmentJSONObject& params) {
    std::string id;
    std::string text = exchange(method, params, id);
    MCPReplyHead reply = MCPReplyHead::read(text, MCPReplyHead::Result::whole);
    checkReply(reply, id);
    return std::move(reply.result);
}

void MCPClient::notify(const std::string& method) {
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    // No "id" is set, which makes this a notification: no reply is awaited on either transport.
    message["method"] = method;
    std::string body = json::writeCompact(message);
    if (profile_.transport == MCPTransport::http) {
        exchangeHTTP(body, std::nullopt);
        return;
    }
    auto transport = currentStdio();
    if (!transport) throw MCPError::disconnected();
    transport->notify(body);
}

}  // namespace tessal
