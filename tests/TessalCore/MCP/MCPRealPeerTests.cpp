/*
 * Runs the client against the real everything server, once as a child process over standard
 * streams and once over HTTP on a loopback port. Both tests pass their profile to one shared
 * exercise, which connects with read-only permission first and then with the profile's own, so
 * both transports must give the same answers and refusals. The standard streams test then checks
 * which environment variables reach the server and that its processes end after disconnect. Both
 * need node, and they fail rather than skip when the peer is not installed.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Subprocess.h"
#include "Platform/Text.h"
#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPTestSupport.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// Installed from tests/TessalCore/MCP/peer by the build (scripts/install-mcp-test-peer).
std::filesystem::path peerFolder() {
    if (const char* folder = std::getenv("TESSAL_MCP_PEER_DIR")) return folder;
    // The default does not depend on the working directory: a test binary at /b/tests/run looks in
    // /b/mcp-peer.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "mcp-peer";
}

std::filesystem::path everythingServer() {
    return peerFolder() / "node_modules" / "@modelcontextprotocol" / "server-everything" / "dist" / "index.js";
}

// Why the peer is missing, for the failure message.
std::string missingPeerReason() {
    std::string reason = "The MCP test peer @modelcontextprotocol/server-everything is not installed at " +
                         peerFolder().string() + ". The build installs it with npm ci from tests/TessalCore/MCP/peer.";
    auto failed = peerFolder() / "install-failed.txt";
    if (std::filesystem::exists(failed)) reason += " npm said:\n" + test::readFile(failed);
    return reason;
}

// A macro because FAIL() returns from the function it stands in: here that ends the test itself,
// while in a helper function the test would carry on without its server.
#define REQUIRE_MCP_PEER()                                                               \
    do {                                                                                 \
        if (!std::filesystem::exists(everythingServer())) FAIL() << missingPeerReason(); \
    } while (false)

std::set<std::string> namesOf(const std::vector<MCPTool>& tools) {
    std::set<std::string> names;
    for (const MCPTool& tool : tools) names.insert(tool.name);
    return names;
}

// The everyday calls of the real server, and the write tool's permission rules.
void exerciseEverything(const MCPConnectionProfile& profile, const MCPConnectionSecrets& secrets) {
    auto readOnlyProfile = profile;
    // The profile passed in must itself allow writes, or the approved toggle further down would be
    // refused as well.
    readOnlyProfile.permission = MCPPermission::readOnly;
    MCPClient readOnly(readOnlyProfile, secrets, 60);
    auto tools = readOnly.connect();
    auto names = namesOf(tools);
    // The write tool is expected here too: a read-only connection still lists it and refuses it
    // only when it is called. Further tools on the server do no harm, as only these names are
    // looked up.
    for (const char* name :
         {"echo", "get-structured-content", "get-tiny-image", "get-env", "toggle-simulated-logging"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
    // The last argument is the approval. It is true here, yet the call is refused, so the
    // connection's permission outranks the approval of a single call.
    EXPECT_EQ(test::mcpMessageOf([&] { readOnly.callTool("toggle-simulated-logging", {}, true); }),
              "This MCP connection allows read-only tools. Change its permission to review write operations.");
    readOnly.disconnect();

    MCPClient client(profile, secrets, 60);
    client.connect();
    // echo is hinted read-only and its name changes nothing: it runs unasked. The server
    // hints trigger-long-running-operation read-only too, but "trigger" changes something.
    EXPECT_EQ(client.callTool("echo", {{"message", "hello there"}}, false).readableText(), "Echo: hello there");
    EXPECT_EQ(test::mcpMessageOf([&] {
                  client.callTool("trigger-long-running-operation", {{"duration", 1}, {"steps", 1}}, false);
              }),
              "Review and approve this MCP tool call before allowing it to make changes.");

    auto structured = client.callTool("get-structured-content", {{"location", "Chicago"}}, false);
    // The next line reads the optional, so it must hold a value. A failed ASSERT leaves only this
    // function, not the test that called it.
    ASSERT_TRUE(structured.structuredContent.has_value());
    EXPECT_EQ(structured.structuredContent->objectValue()->at("temperature"), DevelopmentJSONValue(36));
    // The readable text writes the slash as \/, so the search has to contain the backslash too.
    EXPECT_NE(structured.readableText().find("\"conditions\":\"Light rain \\/ drizzle\""), std::string::npos)
        << structured.readableText();

    auto image = client.callTool("get-tiny-image", {}, false);
    EXPECT_NE(image.readableText().find("[MCP image content]"), std::string::npos) << image.readableText();

    EXPECT_EQ(test::mcpMessageOf([&] { client.callTool("toggle-simulated-logging", {}, false); }),
              "Review and approve this MCP tool call before allowing it to make changes.");
    // The same call as just before, now approved, goes through.
    auto toggled = client.callTool("toggle-simulated-logging", {}, true);
    EXPECT_FALSE(toggled.isError);
    // Log notifications may now arrive between replies; calls go on.
    EXPECT_EQ(client.callTool("echo", {{"message", "again"}}, true).readableText(), "Echo: again");
    client.disconnect();
}

TEST(MCPRealPeer, OverStandardStreams) {
    REQUIRE_MCP_PEER();
    ::setenv("TESSAL_MCP_OUTSIDE_VARIABLE", "must not reach the server", 1);
    // One variable is set in the test's own environment and one in the connection's secrets. Only
    // the second may turn up in the server, which tells inheriting apart from passing on.
    MCPConnectionSecrets secrets;
    secrets.environment = {{"TESSAL_MCP_SECRET_VARIABLE", "reaches the server"}};
    auto profile = test::stdioProfile("node", {everythingServer().string(), "stdio"});
    exerciseEverything(profile, secrets);

    MCPClient client(profile, secrets, 60);
    client.connect();
    // Exactly one child is expected, so the servers of the shared exercise must be gone by now.
    // The process id is taken while the server runs, because it is needed after the disconnect.
    auto children = test::childProcesses();
    ASSERT_EQ(children.size(), 1u);
    pid_t server = children[0];

    Json environment = json::parse(client.callTool("get-env", {}, false).readableText());
    // An upper bound: a listed variable may be missing from the server, but a name outside the
    // list fails the test.
    std::set<std::string> allowed{"HOME", "TMPDIR",  "LANG", "LC_ALL",
                                  "USER", "LOGNAME", "PATH", "TESSAL_MCP_SECRET_VARIABLE"};
    for (auto it = environment.begin(); it != environment.end(); ++it)
        EXPECT_EQ(allowed.count(it.key()), 1u) << it.key();
    // For a missing key the brackets give null, so a lost variable shows up as a failed
    // comparison.
    EXPECT_EQ(environment["TESSAL_MCP_SECRET_VARIABLE"], "reaches the server");
    EXPECT_TRUE(text::startsWith(environment["PATH"].get<std::string>(), "/usr/local/bin:"));

    client.disconnect();
    // The server's process id also serves as the id of its process group, so processes it started
    // count as well.
    EXPECT_TRUE(test::groupEnds(server));
    EXPECT_TRUE(test::childProcesses().empty());
}

bool acceptsConnections(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

TEST(MCPRealPeer, OverStreamableHTTP) {
    REQUIRE_MCP_PEER();
    // The port is chosen before the server starts, since both the server's environment and the
    // client's address need it.
    int port = test::freeLoopbackPort();
    test::TemporaryDirectory home;
    SubprocessOptions options;
    options.executable = "/usr/bin/env";
    options.arguments = {"node", everythingServer().string(), "streamableHttp"};
    const char* path = std::getenv("PATH");
    // env looks for node in the PATH given here, so the test's own is passed on. HOME is a
    // temporary folder, which keeps the user's files out of the run.
    options.environment =
        std::vector<std::string>{"PORT=" + std::to_string(port), std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                 "HOME=" + home.path().string()};
    // Nobody reads the server's output, and a pipe left unread could fill up and block it.
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    auto server = Subprocess::spawn(options);
    bool listening = false;
    // 3000 tries with pauses of 10 ms give the server about 30 seconds. If it exits early the loop
    // ends at once and the check below fails without the full wait.
    for (int i = 0; i < 3000 && !listening && !server->hasExited(); ++i) {
        listening = acceptsConnections(port);
        if (!listening) ::usleep(10000);
    }
    ASSERT_TRUE(listening) << "the Streamable HTTP server did not start";

    auto profile = test::httpProfile("http://127.0.0.1:" + std::to_string(port) + "/mcp");
    exerciseEverything(profile, {});
}

}  // namespace
}  // namespace tessal
