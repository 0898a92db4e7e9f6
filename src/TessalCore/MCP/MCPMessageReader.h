#pragma once

// How the MCP client reads JSON-RPC messages from their text without building what it
// does not look at: the transports read a message's envelope to route it, the client
// reads a reply's head, and a tools/list page is read one tool at a time into the
// connection's tool list. A message is kept as its text until then, so a page of 4 MiB
// costs little beyond its text; anything smaller may be read whole with
// parseDevelopmentJSONObject.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "TessalCore/MCP/MCPTool.h"

namespace tessal {

// The members of a message that say where it goes.
struct MCPEnvelope {
    std::optional<DevelopmentJSONValue> jsonrpc;
    std::optional<DevelopmentJSONValue> id;
    std::optional<DevelopmentJSONValue> method;

    // Reads the whole text, which must be one JSON object as json::parse and
    // DevelopmentJSONValue read it (no value deeper than their limit). Throws DecodingError.
    static MCPEnvelope read(std::string_view text);
};

// What the client checks of a reply: its "jsonrpc", "id", "error" and "result" members
// (a key written twice counts by its last value, as everywhere).
struct MCPReplyHead {
    enum class Result {
        whole,     // "result" is built into `result`
        toolList,  // only its "tools" kind and "nextCursor" are read; MCPToolList reads the tools
    };

    std::optional<DevelopmentJSONValue> jsonrpc;
    std::optional<DevelopmentJSONValue> id;
    // "error" is an object with at least one member; its "code", when it has one.
    bool errorHasMembers = false;
    std::optional<DevelopmentJSONValue> errorCode;
    bool resultIsObject = false;
    DevelopmentJSONObject result;
    // Result::toolList: "result" has "tools" and it is an array; its "nextCursor".
    bool toolsIsArray = false;
    std::optional<DevelopmentJSONValue> nextCursor;
    // Which "result" member (counted from 1) and which "tools" in it count.
    std::size_t resultOccurrence = 0;
    std::size_t toolsOccurrence = 0;

    // `text` is a message a transport has read (MCPEnvelope). Throws DecodingError.
    static MCPReplyHead read(std::string_view text, Result result);
};

// The tools of a server read page by page, with the checks of a page read whole and in
// the same order: each tool in turn must decode, a tool that breaks the tool limits is
// left out (and named in `leftOut()`), and after each page the list must keep the list
// limits. A tool member is built only up to the tool limit, and once the list cannot
// keep its limits, the tools stop being kept.
class MCPToolList {
public:
    // Reads the tools of the page `text`, whose head says "tools" is an array. Throws
    // DecodingError (a tool that does not decode) or MCPError::protocolError.
    void readPage(std::string_view text, const MCPReplyHead& head);

    std::vector<MCPTool> take() && { return std::move(tools_); }
    // The first MCPClient::maximumTools tools left out, in the server's order.
    const std::vector<MCPLeftOutTool>& leftOut() const { return leftOut_; }

private:
    class PageVisitor;
    void add(MCPTool tool);

    std::vector<MCPTool> tools_;
    std::vector<MCPLeftOutTool> leftOut_;
    std::set<std::string> names_;
    std::size_t toolBytes_ = 0;  // of every kept tool
    bool overLimits_ = false;
};

}  // namespace tessal
