#include <gtest/gtest.h>

#include <thread>

#include "Platform/Json.h"
#include "Platform/JsonCoding.h"
#include "TessalApp/Integrations/TessalAgentChromeTools.h"
#include "TessalApp/Integrations/TessalChromeTools.h"
#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeClient.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using Policy = TessalChromeBridgePolicy;

const std::string kSession = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
const std::string kSnapshot = "0A2B4C6D-1111-4222-8333-944455556666";
const std::string kInvalid = TessalChromeToolError().message();

TEST(ChromeToolDefinitions, FourToolsWithStrictSchemas) {
    const auto& tools = TessalChromeTools::definitions();
    ASSERT_EQ(tools.size(), 4u);
    EXPECT_EQ(tools[0].name, "tessal_chrome_sessions");
    EXPECT_EQ(tools[1].name, "tessal_chrome_tabs");
    EXPECT_EQ(tools[2].name, "tessal_chrome_snapshot");
    EXPECT_EQ(tools[3].name, "tessal_chrome_action");
    EXPECT_TRUE(tools[0].isReadOnly && tools[1].isReadOnly && tools[2].isReadOnly);
    EXPECT_FALSE(tools[3].isReadOnly);
    EXPECT_EQ(json::writeCompact(json::encode(tools[0].inputSchema)),
              R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
    const auto action = json::writeCompact(json::encode(tools[3].inputSchema));
    EXPECT_NE(action.find(R"("enum":["click","fill","navigate","reload"])"), std::string::npos);
    EXPECT_NE(action.find(R"("tab_id":{"minimum":1,"type":"integer"})"), std::string::npos);
    EXPECT_NE(action.find(R"("required":["session_id","tab_id","snapshot_id","action"])"), std::string::npos);
}

TEST(ChromeToolDefinitions, HandlesAndExtensionRequests) {
    EXPECT_TRUE(TessalChromeTools::handles(DevelopmentToolCall("tessal_chrome_tabs", {})));
    for (const std::string name : {"Tessal_chrome_tabs", " tessal_chrome_tabs", "tessal_chrome"})
        EXPECT_FALSE(TessalChromeTools::handles(DevelopmentToolCall(name, {}))) << name;
    EXPECT_TRUE(TessalChromeTools::prefersExtension("Use my CHROME Extension please"));
    EXPECT_TRUE(TessalChromeTools::prefersExtension("call TESSAL_CHROME_SNAPSHOT"));
    EXPECT_TRUE(TessalChromeTools::prefersExtension("read the connected Chrome tab"));
    EXPECT_FALSE(TessalChromeTools::prefersExtension("chrome  extension"));
    EXPECT_FALSE(TessalChromeTools::prefersExtension("read the chrome tab"));
    EXPECT_FALSE(TessalChromeTools::prefersExtension(""));
}

struct RequestCase {
    const char* label;
    std::string tool;
    DevelopmentJSONObject arguments;
    bool allowsActions;
    std::optional<std::string> method;  // nullopt: invalid arguments
};

DevelopmentJSONObject action(std::string kind, DevelopmentJSONObject extra = {}) {
    DevelopmentJSONObject arguments{
        {"session_id", kSession}, {"tab_id", 7}, {"snapshot_id", kSnapshot}, {"action", std::move(kind)}};
    for (auto& [key, value] : extra) arguments[key] = value;
    return arguments;
}

TEST(ChromeToolRequests, ArgumentRules) {
    const std::string fill(8000, 'x');
    const std::vector<RequestCase> cases{
        {"tabs", "tessal_chrome_tabs", {{"session_id", kSession}}, true, "tabs"},
        {"tabs with an extra tab", "tessal_chrome_tabs", {{"session_id", kSession}, {"tab_id", 1}}, true, {}},
        {"snapshot", "tessal_chrome_snapshot", {{"session_id", kSession}, {"tab_id", 1}}, true, "snapshot"},
        {"largest tab", "tessal_chrome_snapshot", {{"session_id", kSession}, {"tab_id", 2147483647}}, true, "snapshot"},
        {"tab 0", "tessal_chrome_snapshot", {{"session_id", kSession}, {"tab_id", 0}}, true, {}},
        {"tab 3.5", "tessal_chrome_snapshot", {{"session_id", kSession}, {"tab_id", 3.5}}, true, {}},
        {"tab as text", "tessal_chrome_snapshot", {{"session_id", kSession}, {"tab_id", "7"}}, true, {}},
        {"tab too large", "tessal_chrome_snapshot", {{"session_id", kSession}, {"tab_id", 2147483648.0}}, true, {}},
        {"tab as a flag", "tessal_chrome_snapshot", {{"session_id", kSession}, {"tab_id", true}}, true, {}},
        {"reload", "tessal_chrome_action", action("reload"), true, "reload"},
        {"reload in plan mode", "tessal_chrome_action", action("reload"), false, {}},
        {"reload without snapshot uuid",
         "tessal_chrome_action",
         action("reload", {{"snapshot_id", "snapshot-1"}}),
         true,
         {}},
        {"click", "tessal_chrome_action", action("click", {{"element_id", 3}}), true, "click"},
        {"click without element", "tessal_chrome_action", action("click"), true, {}},
        {"Click", "tessal_chrome_action", action("Click", {{"element_id", 3}}), true, {}},
        {"fill 8000 bytes", "tessal_chrome_action", action("fill", {{"element_id", 3}, {"text", fill}}), true, "fill"},
        {"fill 8001 bytes",
         "tessal_chrome_action",
         action("fill", {{"element_id", 3}, {"text", fill + "x"}}),
         true,
         {}},
        {"fill empty", "tessal_chrome_action", action("fill", {{"element_id", 3}, {"text", ""}}), true, {}},
        {"fill with NUL",
         "tessal_chrome_action",
         action("fill", {{"element_id", 3}, {"text", std::string("a\0b", 3)}}),
         true,
         {}},
        {"navigate", "tessal_chrome_action", action("navigate", {{"url", "HTTPS://example.com/a?b"}}), true,
         "navigate"},
        {"navigate with credentials",
         "tessal_chrome_action",
         action("navigate", {{"url", "https://user:secret@example.com/"}}),
         true,
         {}},
        {"navigate ftp", "tessal_chrome_action", action("navigate", {{"url", "ftp://example.com/"}}), true, {}},
        {"navigate without host", "tessal_chrome_action", action("navigate", {{"url", "https:///path"}}), true, {}},
        {"navigate 8193 bytes",
         "tessal_chrome_action",
         action("navigate", {{"url", "https://example.com/" + std::string(8173, 'a')}}),
         true,
         {}},
        {"reload with a stray url",
         "tessal_chrome_action",
         action("reload", {{"url", "https://example.com/"}}),
         true,
         {}},
        {"unknown tool", "tessal_chrome_other", {{"session_id", kSession}}, true, {}},
    };
    for (const auto& row : cases) {
        const DevelopmentToolCall call(row.tool, row.arguments);
        try {
            const auto request = TessalChromeTools::request(call, row.allowsActions);
            ASSERT_TRUE(row.method) << row.label << " was accepted";
            EXPECT_EQ(request.method, *row.method) << row.label;
            EXPECT_NO_THROW(request.validate(Date::now())) << row.label;
        } catch (const TessalChromeToolError& error) {
            EXPECT_FALSE(row.method) << row.label << " was refused";
            EXPECT_EQ(error.message(), kInvalid);
        }
    }
}

// The test plays the Chrome host and extension through the mailbox.
class AgentChromeTools : public ::testing::Test {
protected:
    test::TemporaryDirectory temporary;
    fs::path rootPath = test::chrome::realPath(temporary.path()) / "Sessions";
    TessalChromeBridgeClient client{rootPath};
    std::atomic<bool> owned = true;
    TessalAgentChromeTools::Ownership owns = [this] { return owned.load(); };
    TessalChromeToolContext context{{Uuid::random(), Uuid::random(), Uuid::random()}, true};

    TessalChromeBridgeMailbox hostSession(const Uuid& id) const {
        TessalChromeBridgeMailbox mailbox(TessalChromeBridgeDirectory::open(rootPath, true, true), id, true);
        mailbox.session.write(
            "session.json",
            Policy::encode(TessalChromeBridgeSession{id, std::string(test::chrome::kExtensionID), Date::now()}), true);
        return mailbox;
    }
    DevelopmentExternalResult run(const std::string& tool, DevelopmentJSONObject arguments = {},
                                  bool scheduled = false) {
        return TessalAgentChromeTools::execute(DevelopmentToolCall(tool, std::move(arguments)), context, client, owns,
                                               scheduled);
    }
};

TEST_F(AgentChromeTools, WithoutAnExtension) {
    EXPECT_EQ(run("tessal_chrome_sessions"), DevelopmentExternalResult("[]", false));
    EXPECT_EQ(run("tessal_chrome_sessions", {{"x", 1}}), DevelopmentExternalResult("Unexpected arguments.", true));
    EXPECT_EQ(run("tessal_chrome_tabs", {{"session_id", kSession}}),
              DevelopmentExternalResult("Open Chrome and connect the Tessal extension before using this tool.", true));
    EXPECT_EQ(run("tessal_chrome_tabs", {{"session_id", "7"}}),
              DevelopmentExternalResult("Use a session_id returned by tessal_chrome_sessions.", true));
    EXPECT_EQ(run("tessal_chrome_tabs", {{"session_id", kSession}, {"tab_id", 1}}),
              DevelopmentExternalResult(kInvalid, true));
    for (const std::string tool : {"tessal_chrome_sessions", "tessal_chrome_tabs"})
        EXPECT_EQ(run(tool, {{"session_id", kSession}}, true),
                  DevelopmentExternalResult("Chrome tools require an interactive Work conversation.", true));
    owned = false;
    EXPECT_THROW(run("tessal_chrome_sessions"), CancellationError);
}

TEST_F(AgentChromeTools, ListsSessionsAndReturnsTheExtensionsAnswer) {
    const Uuid session = Uuid::random();
    auto mailbox = hostSession(session);
    const auto listed = run("tessal_chrome_sessions");
    EXPECT_FALSE(listed.isError);
    EXPECT_EQ(listed.text, R"([{"session_id":")" + session.text() + R"(","extension_id":")" +
                               std::string(test::chrome::kExtensionID) + R"("}])");

    std::thread extension([&] {
        for (int i = 0; i < 1000; ++i) {
            const auto names = mailbox.requests.names();
            if (!names.empty()) {
                const auto request = Policy::decode<TessalChromeBridgeRequest>(*mailbox.requests.read(names.front()));
                EXPECT_EQ(request.method, "snapshot");
                EXPECT_EQ(request.arguments.tabID, 4);
                mailbox.responses.write(
                    names.front(),
                    R"({"version":1,"id":")" + request.id.text() + R"(","ok":false,"error":"The tab is gone."})",
                    false);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "no request arrived";
    });
    const auto answered = run("tessal_chrome_snapshot", {{"session_id", session.text()}, {"tab_id", 4}});
    extension.join();
    EXPECT_TRUE(answered.isError);
    EXPECT_NE(answered.text.find("The tab is gone."), std::string::npos);
    EXPECT_NE(answered.text.find(R"("ok":false)"), std::string::npos);
}

}  // namespace
}  // namespace tessal
