#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "TessalCore/MCP/MCPConnectionProfile.h"
#include "TessalCore/MCP/MCPConnectionSecrets.h"
#include "TessalCore/MCP/MCPEndpoint.h"
#include "TessalCore/MCP/MCPTestSupport.h"

namespace tessal {
namespace {

using test::mcpMessageOf;

const std::string nameSentence = "Give the MCP connection a name of at most 120 characters.";
const std::string commandSentence =
    "Enter an executable name or absolute path. Put each command argument in the arguments list.";
const std::string endpointSentence =
    "Use HTTPS for remote MCP servers or HTTP on localhost. Store URL query parameters with the connection "
    "credentials.";
const std::string secretsSentence = "MCP credentials contain invalid values or exceed the size limit.";

TEST(MCPConnectionRecords, NamesAreTrimmedAndCountedInCharacters) {
    auto profile = test::httpProfile("https://mcp.example.com/mcp");
    profile.name = "  Design tools\n";
    EXPECT_EQ(profile.validated().name, "Design tools");

    std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one character
    std::string long120;
    for (int i = 0; i < 120; ++i) long120 += family;
    struct Case {
        std::string name;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {"   ", nameSentence},
             {"", nameSentence},
             {long120, ""},
             {long120 + "x", nameSentence},
             {std::string("a\0b", 3), nameSentence},
         }) {
        profile.name = c.name;
        EXPECT_EQ(mcpMessageOf([&] { profile.validated(); }), c.expected) << c.name.size();
    }
}

TEST(MCPConnectionRecords, EachTransportClearsTheOtherFields) {
    auto http = test::httpProfile("https://mcp.example.com/mcp");
    http.command = "npx";
    http.arguments = {"-y", "server"};
    auto validated = http.validated();
    EXPECT_EQ(validated.command, "");
    EXPECT_TRUE(validated.arguments.empty());
    EXPECT_EQ(validated.id, http.id);

    auto local = test::stdioProfile("  npx ", {"-y"});
    local.endpoint = "https://mcp.example.com/mcp";
    auto checked = local.validated();
    EXPECT_EQ(checked.endpoint, "");
    EXPECT_EQ(checked.command, "npx");
    EXPECT_EQ(checked.arguments, std::vector<std::string>{"-y"});
}

TEST(MCPConnectionRecords, Endpoints) {
    struct Case {
        std::string endpoint;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{
             {"https://mcp.example.com/mcp", true},
             {"https://mcp.example.com:65535/mcp", true},
             {"http://localhost:4401/mcp", true},
             {"http://127.0.0.1/mcp", true},
             {"http://[::1]:8080/mcp", true},
             {"HTTP://LOCALHOST:4401/mcp", true},
             {"  https://mcp.example.com/mcp \n", true},
             {"http://192.168.1.5/mcp", false},
             {"http://mcp.example.com/mcp", false},
             {"ftp://mcp.example.com/mcp", false},
             {"https://mcp.example.com/mcp?key=1", false},
             {"https://mcp.example.com/mcp?", false},
             {"https://user@mcp.example.com/mcp", false},
             {"https://user:secret@mcp.example.com/mcp", false},
             {"https://mcp.example.com/mcp#part", false},
             {"https://mcp.example.com/mcp#", false},
             {"https://mcp.example.com:0/mcp", false},
             {"https:///mcp", false},
             {"mcp.example.com/mcp", false},
             {"https://mcp.example.com/" + std::string(4096, 'a'), false},
         }) {
        EXPECT_EQ(mcpMessageOf([&] { MCPEndpoint::validated(c.endpoint); }), c.valid ? "" : endpointSentence)
            << c.endpoint;
    }
    // Counted before trimming: spaces at the end still count.
    std::string base = "https://mcp.example.com/";
    std::string exact = base + std::string(4096 - base.size(), 'a');
    EXPECT_EQ(mcpMessageOf([&] { MCPEndpoint::validated(exact); }), "");
    EXPECT_EQ(mcpMessageOf([&] { MCPEndpoint::validated(exact.substr(0, 4095) + " "); }), "");
    EXPECT_EQ(mcpMessageOf([&] { MCPEndpoint::validated(exact + " "); }), endpointSentence);
    EXPECT_EQ(MCPEndpoint::validated("HTTP://LOCALHOST:4401/Mcp"), "HTTP://LOCALHOST:4401/Mcp");
}

TEST(MCPConnectionRecords, SeparatingSecretsFromAPastedURL) {
    auto separated = MCPEndpoint::separateSecrets(" https://mcp.example.com/mcp?api_key=a%20b&flag \n");
    EXPECT_EQ(separated.endpoint, "https://mcp.example.com/mcp");
    EXPECT_EQ(separated.queryParameters, (std::map<std::string, std::string>{{"api_key", "a b"}, {"flag", ""}}));

    auto bare = MCPEndpoint::separateSecrets("https://mcp.example.com/mcp?");
    EXPECT_EQ(bare.endpoint, "https://mcp.example.com/mcp");
    EXPECT_TRUE(bare.queryParameters.empty());

    EXPECT_EQ(MCPEndpoint::separateSecrets("https://mcp.example.com/mcp?a=1&A=2").queryParameters.size(), 2u);
    EXPECT_EQ(mcpMessageOf([] { MCPEndpoint::separateSecrets("https://mcp.example.com/mcp?a=1&a=2"); }),
              "The MCP URL contains a repeated query parameter.");
    EXPECT_EQ(mcpMessageOf([] { MCPEndpoint::separateSecrets("https://mcp.example.com/mcp?a=1#top"); }),
              endpointSentence);
    EXPECT_EQ(mcpMessageOf([] { MCPEndpoint::separateSecrets("https://mcp example"); }),
              "Enter a complete MCP server URL.");
}

TEST(MCPConnectionRecords, Commands) {
    struct Case {
        std::string command;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{
             {"npx", true},
             {"/opt/My Tools/server", true},
             {std::string(2048, 'n'), true},
             {std::string(2049, 'n'), false},
             {"./server", false},
             {"bin/server", false},
             {"my server", false},
             {"", false},
             {"  ", false},
             {"np\tx", false},
             {"npx\xE2\x80\x8B", false},  // a zero-width space is a format character
         }) {
        auto profile = test::stdioProfile(c.command, {});
        EXPECT_EQ(mcpMessageOf([&] { profile.validated(); }), c.valid ? "" : commandSentence) << c.command;
    }
}

TEST(MCPConnectionRecords, Arguments) {
    struct Case {
        std::vector<std::string> arguments;
        bool valid;
    };
    for (const Case& c : std::vector<Case>{
             {std::vector<std::string>(100, "a"), true},
             {std::vector<std::string>(101, "a"), false},
             {{std::string(16384, 'a')}, true},
             {{std::string(16385, 'a')}, false},
             {{""}, true},
             {{" spaced "}, true},
             {{std::string("a\0b", 3)}, false},
         }) {
        auto profile = test::stdioProfile("npx", c.arguments);
        EXPECT_EQ(mcpMessageOf([&] { profile.validated(); }), c.valid ? "" : commandSentence);
        if (c.valid) {
            EXPECT_EQ(profile.validated().arguments, c.arguments);
        }
    }
}

MCPConnectionSecrets secretsWith(const std::function<void(MCPConnectionSecrets&)>& change) {
    MCPConnectionSecrets secrets;
    change(secrets);
    return secrets;
}

std::map<std::string, std::string> numberedEntries(int count) {
    std::map<std::string, std::string> entries;
    for (int i = 0; i < count; ++i) entries["X-Entry-" + std::to_string(i)] = "v";
    return entries;
}

TEST(MCPConnectionRecords, SecretRules) {
    struct Case {
        const char* what;
        MCPConnectionSecrets secrets;
        bool valid;
    };
    std::vector<Case> cases{
        {"empty", {}, true},
        {"token", secretsWith([](auto& s) { s.bearerToken = "sk-1"; }), true},
        {"token newline", secretsWith([](auto& s) { s.bearerToken = "sk-1\n"; }), false},
        {"long token", secretsWith([](auto& s) { s.bearerToken = std::string(16385, 't'); }), false},
        {"authorization", secretsWith([](auto& s) { s.headers["Authorization"] = "Basic x"; }), true},
        {"token marks", secretsWith([](auto& s) { s.headers["X-A!#$%&'*+-.^_|~`"] = "v"; }), true},
        {"content-type", secretsWith([](auto& s) { s.headers["Content-Type"] = "text/plain"; }), false},
        {"HOST", secretsWith([](auto& s) { s.headers["HOST"] = "x"; }), false},
        {"mcp-session-id", secretsWith([](auto& s) { s.headers["Mcp-Session-Id"] = "x"; }), false},
        {"case twins", secretsWith([](auto& s) {
             s.headers = {{"X-Key", "a"}, {"x-key", "b"}};
         }),
         false},
        {"space in name", secretsWith([](auto& s) { s.headers["X Key"] = "a"; }), false},
        {"colon in name", secretsWith([](auto& s) { s.headers["X:Key"] = "a"; }), false},
        {"32 headers", secretsWith([](auto& s) { s.headers = numberedEntries(32); }), true},
        {"33 headers", secretsWith([](auto& s) { s.headers = numberedEntries(33); }), false},
        {"header line break", secretsWith([](auto& s) { s.headers["X-Key"] = "a\nb"; }), false},
        {"64 variables", secretsWith([](auto& s) { s.environment = numberedEntries(64); }), true},
        {"65 variables", secretsWith([](auto& s) { s.environment = numberedEntries(65); }), false},
        {"variable with =", secretsWith([](auto& s) { s.environment["A=B"] = "v"; }), false},
        {"empty variable", secretsWith([](auto& s) { s.environment[""] = "v"; }), false},
        {"variable line break", secretsWith([](auto& s) { s.environment["A"] = "one\ntwo"; }), true},
        {"variable NUL", secretsWith([](auto& s) { s.environment["A"] = std::string("a\0b", 3); }), false},
        {"empty parameter", secretsWith([](auto& s) { s.queryParameters[""] = "v"; }), false},
        {"32 parameters", secretsWith([](auto& s) { s.queryParameters = numberedEntries(32); }), true},
        {"33 parameters", secretsWith([](auto& s) { s.queryParameters = numberedEntries(33); }), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mcpMessageOf([&] { c.secrets.validated(); }), c.valid ? "" : secretsSentence) << c.what;
    }
}

TEST(MCPConnectionRecords, PenpotIsANewLocalProfileEachTime) {
    auto first = MCPConnectionProfile::penpot();
    auto second = MCPConnectionProfile::penpot();
    EXPECT_NE(first.id, second.id);
    second.id = first.id;
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.endpoint, "http://localhost:4401/mcp");
    EXPECT_EQ(first.permission, MCPPermission::askForWrites);
    EXPECT_EQ(first.validated(), first);
}

TEST(MCPConnectionRecords, JSONForms) {
    auto profile = test::stdioProfile("npx", {"-y", "server"});
    Json written = Json(profile);
    EXPECT_EQ(written["id"], profile.id.text());
    EXPECT_EQ(written["transport"], "stdio");
    EXPECT_EQ(written["permission"], "askForWrites");
    EXPECT_EQ(written.get<MCPConnectionProfile>(), profile);
    written.erase("permission");
    EXPECT_THROW(written.get<MCPConnectionProfile>(), DecodingError);
    written["permission"] = "everything";
    EXPECT_THROW(written.get<MCPConnectionProfile>(), DecodingError);

    MCPConnectionSecrets secrets{"token", {{"X-Key", "a"}}, {{"HOME", "/home/x"}}, {{"api_key", "k"}}};
    Json encoded = Json(secrets);
    EXPECT_EQ(encoded.get<MCPConnectionSecrets>(), secrets);
    encoded.erase("queryParameters");
    EXPECT_THROW(encoded.get<MCPConnectionSecrets>(), DecodingError);

    EXPECT_EQ(displayName(MCPTransport::http), "Streamable HTTP");
    EXPECT_EQ(displayName(MCPTransport::stdio), "Local command (stdio)");
    EXPECT_EQ(displayName(MCPPermission::readOnly), "Read only");
    EXPECT_EQ(displayName(MCPPermission::askForWrites), "Ask before changes");
}

}  // namespace
}  // namespace tessal
