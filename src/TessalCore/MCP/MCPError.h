#pragma once

// The one error of the MCP client (records, stores, client, HTTP exchange, stdio
// transport); its message is the complete sentence shown to the user or the model.

#include <cstdint>
#include <string>

#include "Platform/Error.h"

namespace tessal {

class MCPError : public Error {
public:
    enum class Kind { configuration, transport, protocolError, server, http, timeout, disconnected, busy };

    static MCPError configuration(std::string sentence) {
        return MCPError(Kind::configuration, std::move(sentence), 0);
    }
    static MCPError transport(std::string sentence) { return MCPError(Kind::transport, std::move(sentence), 0); }
    static MCPError protocolError(std::string sentence) {
        return MCPError(Kind::protocolError, std::move(sentence), 0);
    }
    static MCPError server(std::int64_t code);
    static MCPError http(int status);
    static MCPError timeout();
    static MCPError disconnected();
    static MCPError busy();

    Kind kind() const { return kind_; }
    // The JSON-RPC error code of `server`, the HTTP status of `http`; 0 otherwise.
    std::int64_t code() const { return code_; }

    // Same case and payload.
    bool operator==(const MCPError& other) const {
        return kind_ == other.kind_ && code_ == other.code_ && message() == other.message();
    }

private:
    MCPError(Kind kind, std::string message, std::int64_t code) : Error(std::move(message)), kind_(kind), code_(code) {}

    Kind kind_;
    std::int64_t code_;
};

}  // namespace tessal
