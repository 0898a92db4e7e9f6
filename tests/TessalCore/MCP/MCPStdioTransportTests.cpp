/*
 * Drives the standard streams transport against a scripted server process, and checks how the
 * launch code builds the child's environment and finds the executable. The transport tests send
 * tools/call requests whose tool name picks what the server does, then look at the reply, the kind
 * of error and whether the connection is closed. A connection lives on after ordinary replies, but
 * a bad message, an oversized line, a time-out, a server exit or a cancelled wait ends it, so a
 * test that goes on from there starts a new transport. Some tests also wait for the server's whole
 * process group to end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONReader.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalCore/MCP/MCPStdioLaunch.h"
#include "TessalCore/MCP/MCPStdioTransport.h"
#include "TessalCore/MCP/MCPTestSupport.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using test::mcpErrorOf;

// The id is written as a JSON string and has to equal the id passed to request() beside this text,
// because the reply is matched by it.
std::string toolCall(const std::string& id, const std::string& tool, const Json& arguments = Json::object()) {
    Json request = {{"jsonrpc", "2.0"},
                    {"id", id},
                    {"method", "tools/call"},
                    {"params", {{"name", tool}, {"arguments", arguments}}}};
    return request.dump();
}

// A script call that writes `lines` back, reads `read` lines, then writes `after`.
std::string scriptCall(const std::string& id, const std::vector<std::string>& lines, int read = 0,
                       const std::vector<std::string>& after = {}, int pieces = 1) {
    // $ID and $READ stand without quotes in the scripted lines, because the server fills in
    // complete JSON strings, quotes included.
    return toolCall(id, "script", {{"lines", lines}, {"read", read}, {"after", after}, {"pieces", pieces}});
}

// The reply object the transport hands over as text.
DevelopmentJSONObject replyOf(const std::string& text) { return parseDevelopmentJSONObject(text); }

// Only for replies that succeeded and whose content starts with a text item; nothing is checked on
// the way down.
std::string textOf(const std::string& text) {
    DevelopmentJSONObject reply = replyOf(text);
    const auto& result = *reply.at("result").objectValue();
    const auto& content = *result.at("content").arrayValue();
    return *content.at(0).objectValue()->at("text").stringValue();
}

// When nothing is thrown, the check here fails and the returned kind is one that no caller
// expects, so the caller's comparison fails too.
MCPError::Kind errorKind(const std::function<void()>& work) {
    auto error = mcpErrorOf(work);
    EXPECT_TRUE(error.has_value());
    return error ? error->kind() : MCPError::Kind::configuration;
}

class MCPStdioTransportTest : public ::testing::Test {
protected:
    // Each call starts a server of its own. Tests that wait for a time-out pass a short limit, as
    // they last at least that long.
    std::unique_ptr<MCPStdioTransport> start(double timeout = 30, const MCPConnectionSecrets& secrets = {}) {
        return std::make_unique<MCPStdioTransport>(test::scriptedStdioProfile().validated(), secrets, timeout);
    }
};

TEST_F(MCPStdioTransportTest, RepliesReachTheirRequestsWholeAndOnce) {
    auto transport = start();
    // The request is dumped without spaces, so the space after the colon comes from the server
    // writing the arguments out again.
    EXPECT_EQ(textOf(transport->request(toolCall("A", "echo", {{"x", 1}}), "A")), R"({"x": 1})");

    // One reply cut into pieces.
    auto split = transport->request(
        scriptCall("B", {R"({"jsonrpc":"2.0","id":$ID,"result":{"content":[{"type":"text","text":"split"}]}})"}, 0, {},
                   4),
        "B");
    EXPECT_EQ(textOf(split), "split");

    // Two replies in one write, one of them for a request the server read while scripting.
    // Whichever request reaches the server first reads the other and answers both, so the
    // outcome does not depend on which thread writes first.
    auto first = std::async(std::launch::async, [&] {
        // If C arrives first, the server reads D's request as the one line it was told to read,
        // then answers D and C together, and D's own script never runs.
        return transport->request(scriptCall("C", {}, 1,
                                             {"", R"({"jsonrpc":"2.0","id":"D","result":{"n":2}})",
                                              R"({"jsonrpc":"2.0","id":$ID,"result":{"n":1}})"}),
                                  "C");
    });
    // The mirror image of C's script. Both give C the value 1 and D the value 2, so the checks
    // hold whichever script runs.
    auto second = transport->request(scriptCall("D", {}, 1,
                                                {"", R"({"jsonrpc":"2.0","id":"C","result":{"n":1}})",
                                                 R"({"jsonrpc":"2.0","id":$ID,"result":{"n":2}})"}),
                                     "D");
    EXPECT_EQ(replyOf(second).at("result"), DevelopmentJSONValue(DevelopmentJSONObject{{"n", 2}}));
    EXPECT_EQ(replyOf(first.get()).at("result"), DevelopmentJSONValue(DevelopmentJSONObject{{"n", 1}}));
    EXPECT_FALSE(transport->isClosed());
}

TEST_F(MCPStdioTransportTest, ServerRequestsAreAnswered) {
    auto transport = start();
    // The server writes three messages and then reads two lines: ping and roots/list carry an id
    // and are answered, the notification is not. It returns the lines it read as the text of its
    // reply, which is how the test sees what the client wrote.
    auto answers = transport->request(
        scriptCall("E",
                   {R"({"jsonrpc":"2.0","id":"srv-1","method":"ping"})",
                    R"({"jsonrpc":"2.0","id":7,"method":"roots/list","params":{}})",
                    R"({"jsonrpc":"2.0","method":"notifications/progress","params":{}})"},
                   2, {R"({"jsonrpc":"2.0","id":$ID,"result":{"content":[{"type":"text","text":$READ}]}})"}),
        "E");
    Json read = json::parse(textOf(answers));
    ASSERT_EQ(read.size(), 2u);
    // Each entry is a line held as a string, so it is parsed once more, and spacing does not
    // matter. The answers keep the type of the server's id: the string "srv-1" and the number 7.
    EXPECT_EQ(json::parse(read[0].get<std::string>()), json::parse(R"({"jsonrpc":"2.0","id":"srv-1","result":{}})"));
    EXPECT_EQ(
        json::parse(read[1].get<std::string>()),
        json::parse(R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Client capability not supported"}})"));
}

TEST_F(MCPStdioTransportTest, MessagesThatBreakTheFramingCloseTheConnection) {
    // An array, text that is not JSON, a wrong version and a missing version. The last two carry
    // the id of the waiting request, so it is the version alone that rules them out.
    for (const std::string& line :
         {std::string("[1,2]"), std::string("not json"), std::string(R"({"jsonrpc":"1.0","id":"G","result":{}})"),
          std::string(R"({"id":"G","result":{}})")}) {
        auto transport = start();
        EXPECT_EQ(errorKind([&] { transport->request(scriptCall("G", {line}), "G"); }), MCPError::Kind::disconnected)
            << line;
        EXPECT_TRUE(transport->isClosed());
        // The connection does not recover: a well-formed request afterwards fails with the same
        // kind.
        EXPECT_EQ(errorKind([&] { transport->request(toolCall("H", "echo"), "H"); }), MCPError::Kind::disconnected);
    }
}

TEST_F(MCPStdioTransportTest, LinesUpToTheLimit) {
    auto transport = start();
    // One byte below the limit passes; the limit itself, asked for next, ends the connection.
    auto reply = transport->request(toolCall("I", "big", {{"size", MCPStdioTransport::maximumBytes - 1}}), "I");
    // The text is somewhat shorter than the size asked for, because the JSON around it counts as
    // well; 100 bytes leave room for that.
    EXPECT_GT(textOf(reply).size(), MCPStdioTransport::maximumBytes - 100);
    EXPECT_EQ(errorKind([&] {
                  transport->request(toolCall("J", "big", {{"size", MCPStdioTransport::maximumBytes}}), "J");
              }),
              MCPError::Kind::disconnected);
}

TEST_F(MCPStdioTransportTest, ANumericIdCompletesNothingAndTheTimeOutEndsTheGroup) {
    auto transport = start(1);
    // Read now, because the group is checked after the transport has been destroyed.
    pid_t group = transport->processID();
    // These two calls make the server harder to end: it is told to ignore the termination signal
    // and to start a child, so a single polite signal to one process would not be enough.
    transport->request(toolCall("K", "ignore_term"), "K");
    transport->request(toolCall("L", "spawn_child"), "L");
    // The request has the string "42" as its id and the server answers with the number 42. They do
    // not match, so the request keeps waiting until its time is up.
    EXPECT_EQ(
        errorKind([&] { transport->request(scriptCall("42", {R"({"jsonrpc":"2.0","id":42,"result":{}})"}), "42"); }),
        MCPError::Kind::timeout);
    EXPECT_TRUE(transport->isClosed());
    transport.reset();
    EXPECT_TRUE(test::groupEnds(group));
}

TEST_F(MCPStdioTransportTest, ATimeOutFailsTheOtherWaitingRequestAsDisconnected) {
    auto transport = start(1);
    // A request blocks its thread until it is answered or fails, so the second one needs a thread
    // of its own.
    auto waiting = std::async(std::launch::async,
                              [&] { return errorKind([&] { transport->request(toolCall("M", "silent"), "M"); }); });
    auto timedOut = errorKind([&] { transport->request(toolCall("N", "silent"), "N"); });
    auto other = waiting.get();
    // Whichever deadline passes first times out; the other request is failed by the close.
    std::vector<MCPError::Kind> kinds{timedOut, other};
    // Either thread may be the one that times out, so the kinds are sorted before comparing. The
    // expected order relies on timeout being declared before disconnected in the enum.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<MCPError::Kind>{MCPError::Kind::timeout, MCPError::Kind::disconnected}));
}

TEST_F(MCPStdioTransportTest, AServerThatExitsClosesTheConnection) {
    auto transport = start();
    // The request that is waiting when the server exits fails, and so does whatever is sent later,
    // even a notification, which expects no reply.
    EXPECT_EQ(errorKind([&] { transport->request(toolCall("O", "exit"), "O"); }), MCPError::Kind::disconnected);
    EXPECT_EQ(errorKind([&] { transport->request(toolCall("P", "echo"), "P"); }), MCPError::Kind::disconnected);
    EXPECT_EQ(errorKind([&] { transport->notify(R"({"jsonrpc":"2.0","method":"x"})"); }), MCPError::Kind::disconnected);
}

TEST_F(MCPStdioTransportTest, Cancellation) {
    auto transport = start();
    // Already cancelled: nothing is sent and the connection stays.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(task::withStopToken(stopped.get_token(), [&] { transport->request(toolCall("Q", "echo"), "Q"); }),
                 CancellationError);
    // Still open, unlike at the end of this test, where the cancelled request had already reached
    // the server.
    EXPECT_FALSE(transport->isClosed());

    // Cancelled while waiting: the request ends and so does the connection. The server
    // opens the pipe when the request reaches it, so the cancel comes while it waits (a
    // cancel before the request would be the case above).
    test::TemporaryDirectory folder;
    const std::filesystem::path received = folder / "received";
    // Opening a named pipe for reading blocks until someone opens it for writing, so the pipe
    // works as a signal from the server to the test.
    ASSERT_EQ(mkfifo(received.c_str(), 0600), 0);
    // True only for a CancellationError. A reply or another exception gives false, so each way out
    // sets a value and the get() below cannot wait forever.
    std::promise<bool> cancelled;
    Task waiting([&] {
        try {
            transport->request(toolCall("R", "silent", {{"path", received.string()}}), "R");
            cancelled.set_value(false);
        } catch (const CancellationError&) {
            cancelled.set_value(true);
        } catch (...) {
            cancelled.set_value(false);
        }
    });
    std::string word;
    // Returns only when the server has written its word, and by then the request has arrived.
    std::ifstream(received) >> word;
    EXPECT_EQ(word, "received");
    waiting.cancel();
    // Waits until the request has ended, so the closed state is read after the cancellation has
    // taken effect.
    EXPECT_TRUE(cancelled.get_future().get());
    EXPECT_TRUE(transport->isClosed());
}

TEST_F(MCPStdioTransportTest, CloseTwiceEndsTheGroupOnce) {
    auto transport = start();
    pid_t group = transport->processID();
    transport->request(toolCall("S", "ignore_term"), "S");
    transport->request(toolCall("T", "spawn_child"), "T");
    // The second close and the destructor meet a connection that is already closed, and must
    // neither throw nor hang, even with a server told to ignore the termination signal.
    transport->close();
    transport->close();
    transport.reset();
    EXPECT_TRUE(test::groupEnds(group));
}

TEST_F(MCPStdioTransportTest, TheServerSeesTheEndOfItsInputBeforeTheSignal) {
    // A wrong order is a race, so several servers are closed one after another.
    test::TemporaryDirectory folder;
    std::vector<std::unique_ptr<MCPStdioTransport>> transports;
    for (int index = 0; index < 16; ++index) transports.push_back(start());
    for (std::size_t index = 0; index < transports.size(); ++index) {
        auto record = folder / std::to_string(index);
        // Tells each server where to write its record. The call returns with the reply, so every
        // server is prepared before the first one is closed.
        transports[index]->request(toolCall("U", "close_order", {{"path", record.string()}}), "U");
    }
    for (auto& transport : transports) transport->close();
    // Reading the records between close and this line could find some of them unfinished.
    transports.clear();  // every server has been reaped, so every record is complete
    for (int index = 0; index < 16; ++index) {
        EXPECT_EQ(test::readFile(folder / std::to_string(index)), "input closed first") << "server " << index;
    }
}

TEST(MCPStdioLaunch, ChildEnvironmentIsBuiltFromScratch) {
    std::map<std::string, std::string> application{
        {"HOME", "/home/u"}, {"LANG", "tr_TR.UTF-8"}, {"SHELL", "/bin/zsh"}, {"PATH", "/usr/bin:relative::/opt/x"}};
    // SHELL is not passed on, while HOME and LANG are. PATH keeps its entries as they are and gets
    // /usr/local/bin in front.
    auto environment = MCPStdioLaunch::childEnvironment(application, {});
    EXPECT_EQ(environment,
              (MCPStdioLaunch::Environment{
                  {"HOME", "/home/u"}, {"LANG", "tr_TR.UTF-8"}, {"PATH", "/usr/local/bin:/usr/bin:relative::/opt/x"}}));
    // Only absolute folders are searched: "relative" and the empty entry between the two colons
    // give no candidate, although both stay in the child's PATH.
    EXPECT_EQ(MCPStdioLaunch::candidates("node", environment),
              (std::vector<std::string>{"/usr/local/bin/node", "/usr/bin/node", "/opt/x/node"}));

    // With no PATH to start from, a default list is used and still gets the prefix, which is why
    // /usr/local/bin appears twice.
    auto noPath = MCPStdioLaunch::childEnvironment({}, {});
    EXPECT_EQ(noPath, (MCPStdioLaunch::Environment{{"PATH", "/usr/local/bin:/usr/local/bin:/usr/bin:/bin"}}));

    MCPConnectionSecrets secrets;
    // The connection's own variables come last: they replace inherited ones, add names that would
    // not be inherited, and set PATH exactly as given, without the prefix.
    secrets.environment = {{"PATH", "/custom"}, {"HOME", "/elsewhere"}, {"API_KEY", "k"}};
    auto replaced = MCPStdioLaunch::childEnvironment(application, secrets);
    EXPECT_EQ(replaced, (MCPStdioLaunch::Environment{
                            {"HOME", "/elsewhere"}, {"LANG", "tr_TR.UTF-8"}, {"PATH", "/custom"}, {"API_KEY", "k"}}));
    EXPECT_EQ(MCPStdioLaunch::candidates("node", replaced), std::vector<std::string>{"/custom/node"});
}

TEST(MCPStdioLaunch, ExecutableResolution) {
    test::TemporaryDirectory folder;
    test::writeFile(folder / "server", "#!/bin/sh\n");
    std::filesystem::permissions(folder / "server", std::filesystem::perms(0700));
    // This file exists but is not made executable, so the search by name passes it over.
    test::writeFile(folder / "plain", "");
    // The folder that does not exist comes first, so the search has to carry on past it.
    MCPStdioLaunch::Environment environment{{"PATH", "/nonexistent:" + folder.path().string()}};
    EXPECT_EQ(MCPStdioLaunch::resolvedExecutable("server", environment), (folder / "server").string());
    EXPECT_EQ(test::mcpMessageOf([&] { MCPStdioLaunch::resolvedExecutable("plain", environment); }),
              "The MCP server executable was not found. Enter its absolute path or install it first.");
    // Without a PATH there is nowhere to look for a bare name, even one that was found above.
    EXPECT_EQ(test::mcpMessageOf([&] { MCPStdioLaunch::resolvedExecutable("server", {}); }),
              "The MCP server executable was not found. Enter its absolute path or install it first.");
    // An absolute path is taken as it stands and needs no PATH. It fails with a message of its
    // own, as advice to enter an absolute path would not help.
    EXPECT_EQ(test::mcpMessageOf([&] { MCPStdioLaunch::resolvedExecutable((folder / "plain").string(), {}); }),
              "The MCP server executable does not exist or cannot be run.");
    // Folders normally carry the execute permission too, so testing that permission alone would
    // let this one through.
    EXPECT_EQ(test::mcpMessageOf([&] { MCPStdioLaunch::resolvedExecutable(folder.path().string(), {}); }),
              "The MCP server executable does not exist or cannot be run.");
}

}  // namespace
}  // namespace tessal
