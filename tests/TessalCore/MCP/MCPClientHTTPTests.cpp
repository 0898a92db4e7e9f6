/*
 * Drives MCPClient over HTTP against a scripted peer and checks both what the client returns and
 * what it puts on the wire. A typical test adjusts the fixture's behaviour or installs a raw
 * responder, builds a client for the peer's endpoint, connects, and then calls a tool. Outcomes
 * are compared as error sentences or MCPError values, and the peer's recorded requests show what
 * was sent or held back. The recording grows across the cases within one test, so counts are taken
 * relative to earlier ones or after a known number of requests. A handshake is three requests,
 * which is why waits for a pending tool call count to four.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPScriptedHttpPeer.h"
#include "TessalCore/MCP/MCPTestSupport.h"

namespace tessal {
namespace {

using nlohmann::ordered_json;
using test::mcpErrorOf;
using test::mcpMessageOf;
using test::MCPRecordedRequest;
using test::MCPScriptedBehaviour;
using test::MCPScriptedHttpPeer;
using test::MCPStreamChunk;
using test::rpcResult;
using test::scriptedServer;

// With readOnly false the annotations member is left out altogether rather than set to false, so
// write_file also covers a server that says nothing about writes.
ordered_json toolJSON(const std::string& name, bool readOnly = true) {
    ordered_json tool = {{"name", name}, {"inputSchema", {{"type", "object"}}}};
    if (readOnly) tool["annotations"] = {{"readOnlyHint", true}};
    return tool;
}

// The id is passed through as JSON, so a reply matches its request whatever type the id has. The
// content array is built explicitly because nested braces alone could be read as an object.
ordered_json textReply(const ordered_json& id, const std::string& text) {
    return rpcResult(id, {{"content", ordered_json::array({{{"type", "text"}, {"text", text}}})}});
}

// dump() without an indent gives one line and escapes line feeds inside strings, so a message
// always fits one data line. The blank line after it ends the event.
std::string event(const ordered_json& message) { return "data: " + message.dump() + "\n\n"; }

// GoogleTest builds a new fixture for each test, so a test starts with its own peer and the
// behaviour from SetUp, whatever ran before it.
class MCPClientHTTPTest : public ::testing::Test {
protected:
    MCPScriptedHttpPeer peer;
    MCPScriptedBehaviour behaviour;

    void SetUp() override {
        behaviour.toolsList = [](const MCPRecordedRequest&) {
            return ordered_json{{"tools", ordered_json::array({toolJSON("read_file"), toolJSON("write_file", false)})}};
        };
        // Echoes the arguments back as the result text, which lets a test read from the return
        // value what the client actually sent.
        behaviour.toolsCall = [](const MCPRecordedRequest& request, httplib::Response& response) {
            MCPScriptedHttpPeer::json(response, textReply(request.id(), request.message["params"]["arguments"].dump()));
        };
        serve();
    }
    // Tests that change behaviour call this again before the next client connects. Tests that need
    // control over a whole HTTP response call peer.respond themselves and fall back to
    // scriptedServer for the rest.
    void serve() { peer.respond(scriptedServer(behaviour)); }

    // Builds a client without connecting it, so constructor errors and handshake errors can be
    // told apart. The permission matters for write_file, while read_file passes under either
    // setting.
    std::unique_ptr<MCPClient> client(MCPConnectionSecrets secrets = {}, double timeout = 30,
                                      MCPPermission permission = MCPPermission::askForWrites) {
        return std::make_unique<MCPClient>(test::httpProfile(peer.endpoint(), permission), secrets, timeout);
    }
    // Connects, then answers the tool call with `answer`.
    std::string callWith(const std::function<void(const MCPRecordedRequest&, httplib::Response&)>& answer,
                         double timeout = 30) {
        // The replacement stays in behaviour after the call, so later clients in the same test
        // meet it too. The handshake is still answered by the default script, which means an error
        // from here on concerns the tool call.
        behaviour.toolsCall = answer;
        serve();
        auto mcp = client({}, timeout);
        mcp->connect();
        return mcp->callTool("read_file", {}, false).readableText();
    }
};

TEST_F(MCPClientHTTPTest, HandshakeMessagesAndHeaders) {
    MCPConnectionSecrets secrets;
    secrets.bearerToken = "sk-secret";
    secrets.headers = {{"X-Team", "design"}};
    // Given as b then a, but the target checked below has a first, and the space in "1 2" must
    // arrive as %20 and not as a plus sign.
    secrets.queryParameters = {{"b", "2"}, {"a", "1 2"}};
    auto mcp = client(secrets);
    auto tools = mcp->connect();
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].name, "read_file");
    EXPECT_TRUE(tools[0].isReadOnly());

    auto received = peer.received();
    // The order is fixed: initialize, then the initialized notification, then the tool list. The
    // indexes used below rely on it.
    ASSERT_EQ(received.size(), 3u);
    const auto& initialize = received[0];
    EXPECT_EQ(initialize.target, "/mcp?a=1%202&b=2");
    // ordered_json compares objects member by member in order, so this pins the order of the keys
    // as well as their values.
    EXPECT_EQ(initialize.message["params"],
              ordered_json::parse(R"({"capabilities":{},"clientInfo":{"name":"Tessal","version":"1.0.0"},)"
                                  R"("protocolVersion":"2025-11-25"})"));
    // get throws if the id is not a string. The two checks after it require 36 characters and no
    // lower-case letter, since uppercasing must leave the id unchanged.
    std::string id = initialize.id().get<std::string>();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, text::uppercased(id));
    // The session and the agreed version become known with the answer to initialize, so the first
    // request cannot carry either header.
    EXPECT_FALSE(initialize.header("Mcp-Session-Id"));
    EXPECT_FALSE(initialize.header("MCP-Protocol-Version"));
    EXPECT_EQ(initialize.header("Authorization"), "Bearer sk-secret");
    EXPECT_EQ(initialize.header("Accept"), "application/json, text/event-stream");
    EXPECT_EQ(initialize.header("X-Team"), "design");
    EXPECT_EQ(initialize.header("Content-Type"), "application/json");

    const auto& initialized = received[1];
    EXPECT_EQ(initialized.message, ordered_json::parse(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
    // The client proposed 2025-11-25, yet later requests must carry 2025-06-18: the header follows
    // the negotiated version and not the proposal.
    for (const auto& later : {received[1], received[2]}) {
        EXPECT_EQ(later.header("Mcp-Session-Id"), "session-1");
        EXPECT_EQ(later.header("MCP-Protocol-Version"), "2025-06-18");
    }
    // The first page is asked for with an empty params object, without a cursor member.
    EXPECT_EQ(received[2].message["params"], ordered_json::object());

    // Served from memory.
    EXPECT_EQ(mcp->connect(), tools);
    EXPECT_EQ(peer.received().size(), 3u);

    auto result = mcp->callTool("read_file", {{"path", "a.txt"}}, false);
    EXPECT_EQ(result.readableText(), R"({"path":"a.txt"})");
}

// A custom header is set while the token is left at its default. The Authorization header must
// then be missing entirely, not present with an empty value.
TEST_F(MCPClientHTTPTest, AnEmptyTokenSendsNoAuthorization) {
    MCPConnectionSecrets secrets;
    secrets.headers = {{"X-Session", "mine"}};
    auto mcp = client(secrets);
    mcp->connect();
    for (const auto& request : peer.received()) EXPECT_FALSE(request.header("Authorization"));
}

TEST_F(MCPClientHTTPTest, NotificationAnswers) {
    struct Case {
        int status;
        bool json;
        bool connects;
    };
    for (const Case& c :
         std::vector<Case>{{202, false, true}, {200, true, true}, {204, false, true}, {400, false, false}}) {
        // Only the answer to the notification is replaced, and every other request goes to the
        // default script. The inner server is built once in the capture, when the responder is
        // installed.
        peer.respond(
            [&, inner = scriptedServer(behaviour)](const MCPRecordedRequest& request, httplib::Response& response) {
                if (request.rpcMethod() == "notifications/initialized") {
                    response.status = c.status;
                    // A 200 with a JSON body is not what a notification calls for, but the client
                    // has to accept it and carry on with the tool list.
                    if (c.json) response.set_content("{}", "application/json");
                    return;
                }
                inner(request, response);
            });
        auto mcp = client();
        // mcpMessageOf gives an empty string when nothing is thrown, so "" stands for success
        // throughout these tests.
        EXPECT_EQ(mcpMessageOf([&] { mcp->connect(); }),
                  c.connects ? "" : "The MCP server returned HTTP 400. Check its URL, credentials, and server status.");
    }
}

// The error must carry the 307 itself, and the single recorded request shows that the handshake
// stopped at initialize without a retry.
TEST_F(MCPClientHTTPTest, RedirectsAreRefused) {
    peer.respond([](const MCPRecordedRequest&, httplib::Response& response) {
        response.status = 307;
        response.set_header("Location", "http://127.0.0.1:1/elsewhere");
    });
    auto error = mcpErrorOf([&] { client()->connect(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, MCPError::http(307));
    EXPECT_EQ(peer.received().size(), 1u);
}

// The accepted case mixes upper and lower case and adds a charset, so the media type must be
// compared without regard to case or parameters. A missing header is refused just like a wrong
// one, even though the body is valid JSON.
TEST_F(MCPClientHTTPTest, ContentTypes) {
    struct Case {
        std::string contentType;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {"Application/JSON; charset=utf-8", ""},
             {"text/plain", "The MCP server returned an unsupported content type."},
             {"", "The MCP server returned an unsupported content type."},
         }) {
        std::string message = mcpMessageOf([&] {
            callWith([&](const MCPRecordedRequest& request, httplib::Response& response) {
                response.status = 200;
                response.set_content(textReply(request.id(), "ok").dump(), c.contentType.c_str());
                // Calling set_content also sets the header, so the empty case has to remove it
                // afterwards to send a response with no Content-Type.
                if (c.contentType.empty()) response.headers.erase("Content-Type");
            });
        });
        EXPECT_EQ(message, c.error) << c.contentType;
    }
}

TEST_F(MCPClientHTTPTest, SessionIdentifiers) {
    struct Case {
        std::string sessionID;
        bool valid;
    };
    // The limit is inclusive: 4096 characters pass and 4097 fail. The other two are short, so they
    // fail because of the space and the non-ASCII bytes, not because of length.
    for (const Case& c : std::vector<Case>{
             {std::string(4096, 'a'), true},
             {std::string(4097, 'a'), false},
             {"with space", false},
             {"caf\xC3\xA9", false},
         }) {
        behaviour.sessionID = c.sessionID;
        serve();
        EXPECT_EQ(mcpMessageOf([&] { client()->connect(); }),
                  c.valid ? "" : "The MCP server returned an invalid session identifier.")
            << c.sessionID.size();
    }
}

TEST_F(MCPClientHTTPTest, EventStreamVariants) {
    struct Case {
        const char* what;
        // A function of the id, because the id is chosen by the client and is known only when the
        // request arrives.
        std::function<std::vector<std::string>(const ordered_json& id)> chunks;
        std::string expected;  // text of the result, or the error sentence
    };
    auto reply = [](const ordered_json& id) { return textReply(id, "done").dump(); };
    std::vector<Case> cases{
        {"plain", [&](const ordered_json& id) { return std::vector<std::string>{"data:" + reply(id) + "\n\n"}; },
         "done"},
        {"others first",
         [&](const ordered_json& id) {
             // The first three chunks must be skipped: a comment, a notification with extra
             // fields, and a reply to another id. The fourth matches and ends the call, so the
             // fifth, which has the same id, must not replace its text.
             return std::vector<std::string>{
                 ": keep-alive\n\n",
                 "event: message\nid: 1\n" + event({{"jsonrpc", "2.0"}, {"method", "notifications/progress"}}),
                 event(textReply("another-id", "wrong")),
                 event(textReply(id, "done")),
                 event(textReply(id, "after")),
             };
         },
         "done"},
        {"crlf", [&](const ordered_json& id) { return std::vector<std::string>{"data: " + reply(id) + "\r\n\r\n"}; },
         "done"},
        {"split lines",
         [&](const ordered_json& id) {
             std::string text = reply(id);
             // The cut falls just after the first comma, between two members of the object, where
             // white space is allowed. A cut inside a string would put a raw line feed there and
             // make the JSON invalid.
             std::string half = text.substr(0, text.find(',') + 1);  // the line feed joins them as white space
             return std::vector<std::string>{"data: " + half + "\n", "data: " + text.substr(half.size()) + "\n\n"};
         },
         "done"},
        {"split chunks",
         [&](const ordered_json& id) {
             std::string text = "data: " + reply(id) + "\n\n";
             // "data: " takes six bytes, so the first chunk of seven ends one byte into the JSON.
             // The second holds the next nine and the third the rest. The client has to buffer
             // across reads, as no chunk holds a whole line's text and end together until the
             // last.
             return std::vector<std::string>{text.substr(0, 7), text.substr(7, 9), text.substr(16)};
         },
         "done"},
        {"no final blank line",
         [&](const ordered_json& id) { return std::vector<std::string>{"data: " + reply(id) + "\n"}; }, "done"},
        {"cut inside the line", [&](const ordered_json& id) { return std::vector<std::string>{"data: " + reply(id)}; },
         "The MCP stream ended before the result arrived."},
        {"no reply", [&](const ordered_json&) { return std::vector<std::string>{": nothing\n\n"}; },
         "The MCP stream ended before the result arrived."},
        {"done marker", [&](const ordered_json&) { return std::vector<std::string>{"data: [DONE]\n\n"}; },
         "Could not communicate with the MCP server. Check that it is running and that its credentials are correct."},
    };
    // The endings differ in one byte. With a line feed after the data, the line is complete and
    // the end of the stream delivers the event; without it, the line is dropped and the result
    // counts as never arrived. The "[DONE]" text is a complete event but not JSON, so it gives the
    // general communication error instead.
    for (const Case& c : cases) {
        std::string outcome;
        auto message = mcpMessageOf([&] {
            outcome = callWith([&](const MCPRecordedRequest& request, httplib::Response& response) {
                std::vector<MCPStreamChunk> chunks;
                for (auto& bytes : c.chunks(request.id())) chunks.push_back({bytes});
                peer.stream(response, chunks);
            });
        });
        // When the call throws, outcome stays empty and the message is compared; otherwise the
        // message is empty and the result text is compared.
        EXPECT_EQ(message.empty() ? outcome : message, c.expected) << c.what;
    }
}

TEST_F(MCPClientHTTPTest, ServerRequestsInAStreamAreAnsweredBeforeReadingOn) {
    std::string text = callWith([&](const MCPRecordedRequest& request, httplib::Response& response) {
        // Counted when the tool call arrives. The last chunk waits for two more requests, so a
        // client that put off its answers until it had the result would never receive it.
        std::size_t before = peer.received().size();
        peer.stream(response, {
                                  {event({{"jsonrpc", "2.0"}, {"id", "p1"}, {"method", "ping"}})},
                                  {event({{"jsonrpc", "2.0"}, {"id", 9}, {"method", "sampling/createMessage"}})},
                                  // Written only once both answers have been posted.
                                  {event(textReply(request.id(), "after answers")), before + 2},
                              });
    });
    EXPECT_EQ(text, "after answers");
    auto received = peer.received();
    ASSERT_GE(received.size(), 2u);
    std::vector<ordered_json> answers;
    for (const auto& request : received) {
        // Answers to the server carry a result or an error but no method, which separates them
        // from the client's own requests. The POST check keeps out requests such as the DELETE
        // that ends a session.
        if (request.rpcMethod().empty() && request.method == "POST") answers.push_back(request.message);
    }
    ASSERT_EQ(answers.size(), 2u);
    // The ids must come back with their own types, the string "p1" and the number 9. Ping gets an
    // empty result, while a request the client does not support gets the JSON-RPC code for an
    // unknown method.
    EXPECT_EQ(answers[0], ordered_json::parse(R"({"jsonrpc":"2.0","id":"p1","result":{}})"));
    EXPECT_EQ(answers[1],
              ordered_json::parse(
                  R"({"jsonrpc":"2.0","id":9,"error":{"code":-32601,"message":"Client capability not supported"}})"));
    EXPECT_EQ(received.back().header("Mcp-Session-Id"), "session-1");
}

TEST_F(MCPClientHTTPTest, ResponsesAreCappedAtFourMebibytes) {
    const std::size_t limit = MCPClient::maximumBytes;
    // Measures the reply with an empty text and fills the difference with x, which takes one byte
    // each and needs no escaping, so the body has exactly `total` bytes. The subtraction is
    // unsigned, so total must not be below base.
    auto padded = [](const ordered_json& id, std::size_t total, std::size_t overhead) {
        ordered_json empty = textReply(id, "");
        std::size_t base = empty.dump().size() + overhead;
        return textReply(id, std::string(total - base, 'x')).dump();
    };
    struct Case {
        bool events;
        std::size_t total;
        bool accepted;
    };
    // The limit is inclusive for both transports, and in a stream it counts raw bytes. The framing
    // takes 8 of them, six for "data: " and two for the line feeds, so the JSON there is 8 bytes
    // shorter than in the plain case.
    for (const Case& c : std::vector<Case>{
             {false, limit, true}, {false, limit + 1, false}, {true, limit, true}, {true, limit + 1, false}}) {
        std::string message = mcpMessageOf([&] {
            callWith([&](const MCPRecordedRequest& request, httplib::Response& response) {
                if (!c.events) {
                    response.status = 200;
                    response.set_content(padded(request.id(), c.total, 0), "application/json");
                    return;
                }
                // "data: " + reply + "\n\n" with the last byte making up the total.
                std::string body = "data: " + padded(request.id(), c.total, 8) + "\n\n";
                peer.stream(response, {{body}});
            });
        });
        EXPECT_EQ(message, c.accepted ? "" : "The MCP response exceeds the size limit.") << c.events << c.total;
    }
}

// A 404 on a tool call is reported to the caller and does not start a new handshake. The following
// connect() still returns the tools kept from before; only disconnect() drops them, so the next
// connect() sends a second initialize.
TEST_F(MCPClientHTTPTest, AnExpiredSessionNeedsANewHandshake) {
    behaviour.toolsCall = [](const MCPRecordedRequest&, httplib::Response& response) { response.status = 404; };
    serve();
    auto mcp = client();
    mcp->connect();
    EXPECT_EQ(*mcpErrorOf([&] { mcp->callTool("read_file", {}, false); }), MCPError::http(404));
    // The connection itself survives a failed call.
    EXPECT_EQ(mcp->connect().size(), 2u);
    mcp->disconnect();
    mcp->connect();
    EXPECT_EQ(peer.received("initialize").size(), 2u);
    // Checked while the second session is still open, so the one DELETE belongs to the first
    // session and must carry its identifier and negotiated version.
    ASSERT_EQ(peer.deletes().size(), 1u);
    EXPECT_EQ(peer.deletes()[0].header("Mcp-Session-Id"), "session-1");
    EXPECT_EQ(peer.deletes()[0].header("MCP-Protocol-Version"), "2025-06-18");
}

TEST_F(MCPClientHTTPTest, Paging) {
    auto pagesOf = [&](std::vector<ordered_json> pages) {
        behaviour.toolsList = [pages](const MCPRecordedRequest& request) {
            std::size_t index = 0;
            // A cursor such as "c3" loses its first letter and selects page 3, while a request
            // without a cursor gets page 0. The std::min keeps an index past the end on the last
            // page, so at() does not throw inside the responder.
            if (request.message["params"].contains("cursor")) {
                index = std::stoul(request.message["params"]["cursor"].get<std::string>().substr(1));
            }
            return pages.at(std::min(index, pages.size() - 1));
        };
        serve();
        return mcpMessageOf([&] { client()->connect(); });
    };
    // Page i holds `perPage` tools named t<i>_<j> and points to "c<i+1>" unless it is the last.
    auto pages = [](std::size_t count, std::size_t perPage) {
        std::vector<ordered_json> result;
        for (std::size_t i = 0; i < count; ++i) {
            ordered_json tools = ordered_json::array();
            for (std::size_t j = 0; j < perPage; ++j)
                tools.push_back(toolJSON("t" + std::to_string(i) + "_" + std::to_string(j)));
            ordered_json page = {{"tools", tools}};
            // The last page states nextCursor as null, which the client must treat as the end of
            // the list and not as a cursor of the wrong type.
            page["nextCursor"] = i + 1 < count ? ordered_json("c" + std::to_string(i + 1)) : ordered_json(nullptr);
            result.push_back(page);
        }
        return result;
    };
    const std::string pagination = "The MCP server returned invalid pagination.";
    const std::string tooMany = "The MCP server returned too many tools or duplicate tool names.";
    // 33 linked pages are read and a 34th is refused. With one tool per page this stays far below
    // the limit on tools, so it is the page count that decides.
    EXPECT_EQ(pagesOf(pages(33, 1)), "");
    EXPECT_EQ(pagesOf(pages(34, 1)), pagination);
    // Four pages of 64 make 256 tools, the largest accepted number. One more on the last page
    // makes 257, and the page count is unchanged.
    EXPECT_EQ(pagesOf(pages(4, 64)), "");
    auto over = pages(4, 64);
    over[3]["tools"].push_back(toolJSON("extra"));
    EXPECT_EQ(pagesOf(over), tooMany);
    auto twins = pages(2, 1);
    // The two equal names sit on different pages, so uniqueness has to hold over the whole list
    // and not just within a page.
    twins[1]["tools"][0]["name"] = "t0_0";
    EXPECT_EQ(pagesOf(twins), tooMany);
    // A cursor must be a string that is not empty and not longer than 4096 characters; the three
    // values break these rules one at a time.
    for (const ordered_json& cursor : {ordered_json(""), ordered_json(5), ordered_json(std::string(4097, 'c'))}) {
        auto bad = pages(2, 1);
        bad[0]["nextCursor"] = cursor;
        EXPECT_EQ(pagesOf(bad), pagination) << cursor.dump().substr(0, 20);
    }
    auto repeated = pages(2, 1);
    // Page 1 points back to itself. Without a check for cursors already seen, the client would
    // keep asking for the same page until another limit stopped it.
    repeated[1]["nextCursor"] = "c1";
    EXPECT_EQ(pagesOf(repeated), pagination);
    auto missing = pages(1, 1);
    // An absent nextCursor ends the list just as null does.
    missing[0].erase("nextCursor");
    EXPECT_EQ(pagesOf(missing), "");
    EXPECT_EQ(pagesOf({ordered_json{{"tools", "none"}}}), "The MCP server returned an invalid tool list.");
}

TEST_F(MCPClientHTTPTest, HandshakeRules) {
    struct Case {
        ordered_json version;
        ordered_json capabilities;
        std::string error;
    };
    const std::string unsupported = "The MCP server selected an unsupported protocol version.";
    const std::string noTools = "This MCP server does not advertise tools.";
    // Older listed versions are accepted even though the client proposes a newer one, but a
    // version given as a number is refused. For tools the presence of the key decides: null
    // passes, while an empty object or one with just prompts does not.
    for (const Case& c : std::vector<Case>{
             {"2024-11-05", {{"tools", ordered_json::object()}}, ""},
             {"2025-03-26", {{"tools", nullptr}}, ""},
             {"1999-01-01", {{"tools", ordered_json::object()}}, unsupported},
             {20251125, {{"tools", ordered_json::object()}}, unsupported},
             {"2025-11-25", ordered_json::object(), noTools},
             {"2025-11-25", {{"prompts", ordered_json::object()}}, noTools},
         }) {
        peer.respond(
            [&, inner = scriptedServer(behaviour)](const MCPRecordedRequest& request, httplib::Response& response) {
                if (request.rpcMethod() == "initialize") {
                    ordered_json result = {{"capabilities", c.capabilities}};
                    result["protocolVersion"] = c.version;
                    MCPScriptedHttpPeer::json(response, rpcResult(request.id(), result));
                    return;
                }
                inner(request, response);
            });
        auto mcp = client();
        EXPECT_EQ(mcpMessageOf([&] { mcp->connect(); }), c.error) << c.version.dump();
        if (!c.error.empty()) {
            // A failed handshake must not leave a half-open connection, so a tool call afterwards
            // reports disconnected.
            EXPECT_EQ(*mcpErrorOf([&] { mcp->callTool("read_file", {}, false); }), MCPError::disconnected());
        }
    }
}

TEST_F(MCPClientHTTPTest, ToolDefinitionLimits) {
    struct Case {
        ordered_json tool;
        bool accepted;
    };
    auto described = [](std::size_t bytes) {
        ordered_json tool = toolJSON("described");
        tool["description"] = std::string(bytes, 'd');
        return tool;
    };
    ordered_json arraySchema = toolJSON("listing");
    arraySchema["inputSchema"]["type"] = "array";
    // Names may have up to 128 characters, and the dot and hyphen are allowed while space, slash
    // and non-ASCII letters are not. Descriptions may have up to 16384 bytes, and the input schema
    // must be of type object. One tool is served at a time, so the two sizes below show directly
    // which list it landed in.
    for (const Case& c : std::vector<Case>{
             {toolJSON(std::string(128, 'a')), true},
             {toolJSON(std::string(129, 'a')), false},
             {toolJSON("with space"), false},
             {toolJSON("with/slash"), false},
             {toolJSON("caf\xC3\xA9"), false},
             {toolJSON("dotted.name-1"), true},
             {arraySchema, false},
             {described(16384), true},
             {described(16385), false},
         }) {
        behaviour.toolsList = [c](const MCPRecordedRequest&) { return ordered_json{{"tools", {c.tool}}}; };
        serve();
        // A tool that breaks a limit is left out of the connection, which still connects.
        auto mcp = client();
        std::vector<MCPTool> tools;
        EXPECT_EQ(mcpMessageOf([&] { tools = mcp->connect(); }), "") << c.tool.dump().substr(0, 80);
        EXPECT_EQ(tools.size(), c.accepted ? 1u : 0u) << c.tool.dump().substr(0, 80);
        EXPECT_EQ(mcp->leftOutTools().size(), c.accepted ? 0u : 1u) << c.tool.dump().substr(0, 80);
    }
    // This tool has no inputSchema at all. Unlike a tool that breaks a limit, it is not left out:
    // the list counts as malformed and the whole connection fails.
    behaviour.toolsList = [](const MCPRecordedRequest&) { return ordered_json{{"tools", {{{"name", "x"}}}}}; };
    serve();
    EXPECT_EQ(mcpErrorOf([&] { client()->connect(); })->kind(), MCPError::Kind::transport);
}

TEST_F(MCPClientHTTPTest, ReplyChecks) {
    struct Case {
        std::function<ordered_json(const ordered_json& id)> reply;
        // Empty when the call must return normally.
        std::optional<MCPError> error;
    };
    const MCPError invalidResult = MCPError::protocolError("The MCP server returned an invalid result.");
    const MCPError mismatched = MCPError::protocolError("The MCP server returned a mismatched response.");
    auto withError = [](ordered_json code) {
        return [code](const ordered_json& id) {
            return ordered_json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", "m"}}}};
        };
    };
    // A numeric code is cut towards zero, so -32602.9 becomes -32602, where rounding would give
    // -32603. 3000000000 is above 2147483647, the largest 32-bit signed value, and is refused, as
    // are a string code and a missing one. A wrong id, a wrong jsonrpc value and a missing one
    // count as mismatched. A result with isError set is still a result, so nothing is thrown.
    for (const Case& c : std::vector<Case>{
             {withError(-32602), MCPError::server(-32602)},
             {withError(-32602.9), MCPError::server(-32602)},
             {withError(3000000000.0), invalidResult},
             {withError("-32602"), invalidResult},
             {[](const ordered_json& id) {
                  return ordered_json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"message", "m"}}}};
              },
              invalidResult},
             {[](const ordered_json& id) {
                  return ordered_json{{"jsonrpc", "2.0"}, {"id", id}, {"result", 5}};
              },
              invalidResult},
             {[](const ordered_json&) {
                  return ordered_json{{"jsonrpc", "2.0"}, {"id", 42}, {"result", ordered_json::object()}};
              },
              mismatched},
             {[](const ordered_json& id) {
                  return ordered_json{{"jsonrpc", "1.0"}, {"id", id}, {"result", ordered_json::object()}};
              },
              mismatched},
             {[](const ordered_json& id) {
                  return ordered_json{{"id", id}, {"result", ordered_json::object()}};
              },
              mismatched},
             {[](const ordered_json& id) {
                  return ordered_json{{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"isError", true}}}};
              },
              std::nullopt},
         }) {
        behaviour.toolsCall = [&](const MCPRecordedRequest& request, httplib::Response& response) {
            MCPScriptedHttpPeer::json(response, c.reply(request.id()));
        };
        serve();
        auto mcp = client();
        mcp->connect();
        auto error = mcpErrorOf([&] { mcp->callTool("read_file", {}, false); });
        EXPECT_EQ(error, c.error) << c.reply("X").dump();
        EXPECT_EQ(mcp->connect().size(), 2u);  // still connected
    }
}

TEST_F(MCPClientHTTPTest, Permissions) {
    const std::string readOnlyRefusal =
        "This MCP connection allows read-only tools. Change its permission to review write operations.";
    const std::string approvalRefusal = "Review and approve this MCP tool call before allowing it to make changes.";
    struct Case {
        std::string tool;
        MCPPermission permission;
        bool approved;
        std::string error;
    };
    // Approval does not override a read-only connection: write_file is refused there even when
    // approved. Under askForWrites approval decides for write_file, and read_file needs none. A
    // tool the server never listed gives the disconnected error, approved or not read-only alike.
    for (const Case& c : std::vector<Case>{
             {"read_file", MCPPermission::readOnly, false, ""},
             {"read_file", MCPPermission::askForWrites, false, ""},
             {"write_file", MCPPermission::readOnly, true, readOnlyRefusal},
             {"write_file", MCPPermission::askForWrites, false, approvalRefusal},
             {"write_file", MCPPermission::askForWrites, true, ""},
             {"missing_tool", MCPPermission::askForWrites, true, MCPError::disconnected().message()},
         }) {
        auto mcp = client({}, 30, c.permission);
        mcp->connect();
        std::size_t before = peer.received("tools/call").size();
        EXPECT_EQ(mcpMessageOf([&] { mcp->callTool(c.tool, {}, c.approved); }), c.error) << c.tool;
        // A refused call must not reach the server at all, so the count grows by one only when no
        // error is expected.
        EXPECT_EQ(peer.received("tools/call").size(), before + (c.error.empty() ? 1 : 0));
    }
    auto idle = client();
    EXPECT_EQ(*mcpErrorOf([&] { idle->callTool("read_file", {}, true); }), MCPError::disconnected());
}

TEST_F(MCPClientHTTPTest, ArgumentSizeLimit) {
    auto mcp = client();
    mcp->connect();
    // The size of the serialized object with an empty value is the fixed overhead. Each added
    // letter is one more byte, so the first object meets the limit exactly and the second is one
    // byte over.
    std::string base = Json(DevelopmentJSONObject{{"v", ""}}).dump();
    DevelopmentJSONObject exact{{"v", std::string(MCPClient::maximumArgumentBytes - base.size(), 'a')}};
    EXPECT_EQ(mcpMessageOf([&] { mcp->callTool("read_file", exact, false); }), "");
    DevelopmentJSONObject over{{"v", std::string(MCPClient::maximumArgumentBytes - base.size() + 1, 'a')}};
    EXPECT_EQ(mcpMessageOf([&] { mcp->callTool("read_file", over, false); }),
              "The MCP tool arguments exceed the size limit.");
    // The oversized call was stopped before sending, so only the exact one was recorded.
    EXPECT_EQ(peer.received("tools/call").size(), 1u);
    EXPECT_EQ(mcpMessageOf([&] { mcp->callTool("read_file", {}, false); }), "");  // not left busy
}

TEST_F(MCPClientHTTPTest, Construction) {
    for (double timeout : {0.1, 300.0}) EXPECT_NO_THROW(client({}, timeout));
    // NaN compares false with everything, so a check that merely looks for values below 0.1 or
    // above 300 would let it through. Both bounds themselves are valid.
    for (double timeout : {0.09, 300.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_EQ(mcpMessageOf([&] { client({}, timeout); }), "MCP timeout must be between 0.1 and 300 seconds.");
    }
    auto disabled = test::httpProfile(peer.endpoint());
    disabled.enabled = false;
    // A disabled profile can be constructed but not connected, and the peer must have recorded
    // nothing after both attempts.
    MCPClient mcp(disabled, {}, 30);
    EXPECT_EQ(mcpMessageOf([&] { mcp.connect(); }), "Enable this MCP connection before connecting.");
    EXPECT_EQ(*mcpErrorOf([&] { mcp.callTool("read_file", {}, false); }), MCPError::disconnected());
    EXPECT_TRUE(peer.received().empty());

    auto invalid = test::httpProfile("http://192.168.1.5/mcp");
    // This host is refused by the constructor as a configuration error, before any request,
    // whereas the loopback URL in the next test passes construction and fails on connecting.
    EXPECT_EQ(mcpErrorOf([&] { MCPClient(invalid, {}, 30); })->kind(), MCPError::Kind::configuration);
}

TEST_F(MCPClientHTTPTest, TimeOutsAndRefusedConnections) {
    // The half second also applies to the handshake, which the peer answers at once, so the
    // stalled tool call is what runs out of time.
    EXPECT_EQ(*mcpErrorOf([&] {
        callWith([&](const MCPRecordedRequest&, httplib::Response& response) { peer.stall(response); }, 0.5);
    }),
              MCPError::timeout());

    // Nothing listens on the chosen port, so the connection is refused and must be reported as a
    // transport error, not as a timeout after 30 seconds.
    MCPClient refused(test::httpProfile("http://127.0.0.1:" + std::to_string(test::freeLoopbackPort()) + "/mcp"), {},
                      30);
    EXPECT_EQ(mcpErrorOf([&] { refused.connect(); })->kind(), MCPError::Kind::transport);
}

TEST_F(MCPClientHTTPTest, CancellingAWaitingCall) {
    behaviour.toolsCall = [&](const MCPRecordedRequest&, httplib::Response& response) { peer.stall(response); };
    serve();
    auto mcp = client();
    mcp->connect();
    std::promise<std::string> outcome;
    Task call([&] {
        try {
            mcp->callTool("read_file", {}, false);
            outcome.set_value("returned");
        } catch (const CancellationError&) {
            outcome.set_value("cancelled");
        } catch (const std::exception& error) {
            outcome.set_value(error.what());
        }
    });
    // Three handshake requests and the tool call make four. Without this wait, cancel() could come
    // before the call was sent and the test would not cover a waiting one.
    ASSERT_TRUE(peer.waitForRequests(4));
    call.cancel();
    EXPECT_EQ(outcome.get_future().get(), "cancelled");
    call.join();
    EXPECT_EQ(mcp->connect().size(), 2u);  // the connection survives
}

TEST_F(MCPClientHTTPTest, DisconnectWakesAWaitingCallAndSendsOneDelete) {
    behaviour.toolsCall = [&](const MCPRecordedRequest&, httplib::Response& response) { peer.stall(response); };
    serve();
    auto mcp = client();
    mcp->connect();
    // Runs on its own thread because the call blocks until disconnect() wakes it; its error is
    // collected through the future.
    auto call =
        std::async(std::launch::async, [&] { return mcpErrorOf([&] { mcp->callTool("read_file", {}, false); }); });
    ASSERT_TRUE(peer.waitForRequests(4));
    // Busy while the call waits.
    EXPECT_EQ(*mcpErrorOf([&] { mcp->connect(); }), MCPError::busy());
    // Two disconnects overlap on purpose. Both must return, and together they may send just one
    // DELETE, so the count is taken after both have finished.
    auto second = std::async(std::launch::async, [&] { mcp->disconnect(); });
    mcp->disconnect();
    second.get();
    EXPECT_EQ(call.get(), MCPError::disconnected());
    EXPECT_EQ(peer.deletes().size(), 1u);

    // The stalling answer has to be replaced before reconnecting, or the last call would wait
    // again. The same client object is reused to show that disconnect() leaves it able to start a
    // new session.
    behaviour.toolsCall = [](const MCPRecordedRequest& request, httplib::Response& response) {
        MCPScriptedHttpPeer::json(response, textReply(request.id(), "fresh"));
    };
    serve();
    EXPECT_EQ(mcp->connect().size(), 2u);
    EXPECT_EQ(peer.received("initialize").size(), 2u);
    EXPECT_EQ(mcp->callTool("read_file", {}, false).readableText(), "fresh");
}

}  // namespace
}  // namespace tessal
