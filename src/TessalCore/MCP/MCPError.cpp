/*
 * Builds the errors whose sentence is fixed or made from a number. A number goes into both the
 * sentence and the code, so callers can test code() without parsing text: http(404) says "returned
 * HTTP 404" and has the code 404.
 */
#include "TessalCore/MCP/MCPError.h"

namespace tessal {

MCPError MCPError::server(std::int64_t code) {
    return MCPError(Kind::server,
                    "The MCP server returned error " + std::to_string(code) +
                        ". Check the server and its connection to the design file.",
                    code);
}

MCPError MCPError::http(int status) {
    return MCPError(
        Kind::http,
        "The MCP server returned HTTP " + std::to_string(status) + ". Check its URL, credentials, and server status.",
        status);
}

MCPError MCPError::timeout() {
    return MCPError(Kind::timeout, "The MCP server did not respond before the request timed out.", 0);
}

MCPError MCPError::disconnected() {
    return MCPError(Kind::disconnected, "The MCP connection is closed. Connect again before using its tools.", 0);
}

MCPError MCPError::busy() { return MCPError(Kind::busy, "This MCP connection is already handling a request.", 0); }

}  // namespace tessal
