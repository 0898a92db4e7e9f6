#include <gtest/gtest.h>

#include <future>
#include <string>

#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPTestSupport.h"

namespace tessal {
namespace {

using test::mcpErrorOf;

// The one server this test started.
pid_t onlyChild() {
    auto children = test::childProcesses();
    EXPECT_EQ(children.size(), 1u);
    return children.empty() ? 0 : children[0];
}

TEST(MCPClientStdio, ATimeOutEndsTheConnectionAndTheServerGroup) {
    // Only the silent server's calls are meant to time out; a loaded machine may take more
    // than a second to start the other.
    MCPClient client(test::scriptedStdioProfile(), {}, 60);
    auto tools = client.connect();
    ASSERT_EQ(tools.size(), 2u);
    pid_t server = onlyChild();
    // The server hints its tools read-only; names that lead with no reading verb still ask.
    client.callTool("echo", {{"spawned", "no"}}, true);
    EXPECT_EQ(*mcpErrorOf([&] { client.callTool("silent", {}, false); }), MCPError::disconnected())
        << "an unknown tool name is refused before anything is sent";
    EXPECT_EQ(*mcpErrorOf([&] { client.callTool("write_note", {}, false); }),
              MCPError::configuration("Review and approve this MCP tool call before allowing it to make changes."));

    // A tool the server advertises but never answers. The limit also bounds the start,
    // so it leaves a loaded machine room to start the server.
    MCPClient silent(
        test::scriptedStdioProfile(R"({"pages":[{"tools":[{"name":"silent","inputSchema":{"type":"object"},)"
                                   R"("annotations":{"readOnlyHint":true}}]}]})"),
        {}, 5);
    silent.connect();
    auto children = test::childProcesses();
    EXPECT_EQ(*mcpErrorOf([&] { silent.callTool("silent", {}, true); }), MCPError::timeout());
    EXPECT_EQ(*mcpErrorOf([&] { silent.callTool("silent", {}, true); }), MCPError::disconnected());
    for (pid_t child : children) {
        if (child != server) {
            EXPECT_TRUE(test::groupEnds(child));
        }
    }
    client.disconnect();
    EXPECT_TRUE(test::groupEnds(server));
}

TEST(MCPClientStdio, DisconnectFromAnotherThreadWakesAWaitingCall) {
    MCPClient client(
        test::scriptedStdioProfile(R"({"pages":[{"tools":[{"name":"silent","inputSchema":{"type":"object"},)"
                                   R"("annotations":{"readOnlyHint":true}}]}]})"),
        {}, 60);
    client.connect();
    pid_t server = onlyChild();
    auto call =
        std::async(std::launch::async, [&] { return mcpErrorOf([&] { client.callTool("silent", {}, true); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.disconnect();
    EXPECT_EQ(call.get(), MCPError::disconnected());
    EXPECT_TRUE(test::groupEnds(server));

    client.connect();
    pid_t again = onlyChild();
    EXPECT_NE(again, server);
    client.disconnect();
    EXPECT_TRUE(test::groupEnds(again));
}

TEST(MCPClientStdio, ACommandThatIsNotFoundLeavesTheClientIdle) {
    MCPClient client(test::stdioProfile("tessal-no-such-mcp-server", {}), {}, 5);
    EXPECT_EQ(test::mcpMessageOf([&] { client.connect(); }),
              "The MCP server executable was not found. Enter its absolute path or install it first.");
    EXPECT_EQ(*mcpErrorOf([&] { client.callTool("echo", {}, false); }), MCPError::disconnected());
    EXPECT_TRUE(test::childProcesses().empty());
}

}  // namespace
}  // namespace tessal
