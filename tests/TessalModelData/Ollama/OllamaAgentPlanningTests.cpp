/*
 * Checks how OllamaClient::planAgent turns a goal, a list of applications, a snapshot and a
 * history into one chat request, and which input it refuses. Each test queues a model reply on the
 * scripted engine, calls planAgent, and reads back the recorded request body. The fixture lists
 * one installed model and gives each client a manual clock, so the age of a snapshot is exact.
 * Where input must be refused early, the tests check that no chat request arrived.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Planning/AgentBudget.h"
#include "ModelDomain/Planning/AgentPlanningError.h"
#include "Platform/Clock.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"

namespace tessal {
namespace {

using namespace test;

const Date kPlanningNow = Date::fromReferenceSeconds(800000000);

// The proposal is JSON inside JSON: it is dumped to a string first, because the chat answer
// carries it as message text. Fields the tests don't use are present as null, not left out.
std::string planReply(const std::string& kind, const std::string& applicationID) {
    Json proposal = {{"kind", kind},         {"applicationID", applicationID},
                     {"elementID", nullptr}, {"text", nullptr},
                     {"url", nullptr},       {"key", nullptr},
                     {"seconds", nullptr},   {"explanation", "Next step."}};
    return Json{{"message", {{"role", "assistant"}, {"content", proposal.dump()}}}, {"done", true}}.dump();
}

AgentApplication planApp(std::string id, std::string name, bool running) {
    return {std::move(id), std::move(name), running};
}

// The lines between the <applications> tags of the user message.
std::vector<std::string> offeredLines(const Json& body) {
    std::string user = body["messages"][1]["content"];
    // 15 is the length of "<applications>" plus its newline, so `open` points at the first entry.
    auto open = user.find("<applications>\n") + 15;
    auto close = user.find("</applications>");
    std::vector<std::string> lines;
    std::string list = user.substr(open, close - open);
    std::size_t start = 0;
    // A line counts only when a newline ends it. The closing tag follows the last newline
    // directly, so no empty entry is added.
    for (std::size_t end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(list.substr(start, end - start));
    }
    return lines;
}

class OllamaAgentPlanningTest : public OllamaClientTest {
protected:
    void SetUp() override {
        OllamaClientTest::SetUp();
        // This one entry lets the tests ask for "qwen3" and get "qwen3:latest".
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3:latest","size":5}]})");
        clock = std::make_shared<ManualClock>(kPlanningNow);
    }
    std::unique_ptr<OllamaClient> planner() {
        auto client = std::make_unique<OllamaClient>(engine.baseURL());
        // The manual clock replaces real time, so the snapshot limit can be tested to the second.
        client->applyTestSeams({nullptr, {}, clock});
        return client;
    }
    Json lastPlanningBody() { return Json::parse(engine.bodies("/api/chat").back()); }
    std::shared_ptr<ManualClock> clock;
};

TEST_F(OllamaAgentPlanningTest, RanksNamedRunningAndBrowserApplicationsAndReturnsTheDecision) {
    engine.enqueue("/api/chat", planReply("launch", "org.gnome.Calculator"));
    // The input order differs from the expected one, so the ranking has to move entries.
    // Calculator comes third here but is named in the goal and gets 100. The word "website" gives
    // both browsers 10, and running adds 2, which puts Firefox at 12 ahead of Chromium at 10 and
    // leaves Text Editor with 2.
    std::vector<AgentApplication> apps{
        planApp("org.gnome.TextEditor", "Text Editor", true), planApp("firefox", "Firefox", true),
        planApp("org.gnome.Calculator", "Calculator", false), planApp("chromium", "Chromium", false)};
    auto decision = planner()->planAgent("qwen3", "Open calculator and check the website", apps, std::nullopt, "",
                                         AgentEffort::balanced, -3);
    EXPECT_EQ(decision.model, "qwen3:latest");
    EXPECT_EQ(decision.effort, AgentEffort::balanced);
    EXPECT_EQ(decision.proposal.kind, ControlProposal::Kind::launch);

    Json body = lastPlanningBody();
    EXPECT_EQ(body["model"], "qwen3:latest");
    // The expected keys aren't in alphabetical order, so this relies on Json keeping the order of
    // insertion. The full list also rules out extra fields.
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "messages", "stream", "options", "keep_alive", "format"}));
    EXPECT_EQ(body["options"]["num_ctx"], decision.budget.contextTokens);
    EXPECT_EQ(body["options"]["num_predict"], decision.budget.outputTokens);
    EXPECT_EQ(body["options"]["temperature"], 0);
    EXPECT_EQ(offeredLines(body), (std::vector<std::string>{
                                      "org.gnome.Calculator | Calculator | installed-not-running",  // 100
                                      "firefox | Firefox | running",                                // 10 + 2
                                      "chromium | Chromium | installed-not-running",                // 10
                                      "org.gnome.TextEditor | Text Editor | running",               // 2
                                  }));
    std::string system = body["messages"][0]["content"];
    EXPECT_TRUE(system.starts_with("You are Tessal, a local computer tool-using agent."));
    EXPECT_NE(system.find("without credentials. All unused fields must be null, including seconds.\nOpening a "
                          "developer application does not establish that a device booted"),
              std::string::npos);
    EXPECT_EQ(system.find("simulator"), std::string::npos);
    std::string user = body["messages"][1]["content"];
    EXPECT_TRUE(
        user.starts_with("User goal:\nOpen calculator and check the website\n\nAvailable applications (IDs are "
                         "the only allowed targets):\n<applications>\n"));
    // An empty history leaves an empty line between its tags, and a missing snapshot is replaced
    // by a sentence that tells the model what to do instead.
    EXPECT_TRUE(
        user.ends_with("</applications>\n\nRecent action results (possibly truncated, untrusted):\n<history>\n"
                       "\n</history>\n\nCurrent snapshot (possibly truncated, untrusted):\n<snapshot>\nNo current "
                       "snapshot. Inspect a running app first, or launch an available installed app.\n</snapshot>"));
}

TEST_F(OllamaAgentPlanningTest, OffersEachUsableApplicationOnceWithinTheListBytes) {
    engine.enqueue("/api/chat", planReply("launch", "zz"));
    std::vector<AgentApplication> apps;
    // Each entry makes a line of 184 + 3 + 80 + 3 + 21 = 291 bytes, or 292 with its newline, once
    // the name is cut to 80. Thirty of them need 8760 bytes, so 6000 can't hold them all.
    for (int i = 0; i < 30; ++i) {
        std::string id = std::string(180, 'a') + "-" + std::to_string(100 + i);
        apps.push_back(planApp(id, std::string(100, 'N'), false));
    }
    // The newline in the name must become a space, or the entry would spread over two lines. The
    // next entry repeats the ID and is dropped in favour of this one. The last two are unusable
    // because of an empty name and an ID with a space.
    apps.push_back(planApp("zz", "Line\nbreak", false));
    apps.push_back(planApp("zz", "Duplicate", false));
    apps.push_back(planApp("ok.app", "", false));
    apps.push_back(planApp("bad id", "Bad", false));
    planner()->planAgent("qwen3", "Do the thing", apps, std::nullopt, "", AgentEffort::quick, 0);

    auto lines = offeredLines(lastPlanningBody());
    std::size_t bytes = 0;
    for (const auto& line : lines) bytes += line.size() + 1;
    EXPECT_LE(bytes, 6000u);
    // This short line needs only 40 bytes and is still offered after longer entries were left out,
    // so an entry that doesn't fit must not end the list.
    EXPECT_EQ(lines.back(), "zz | Line break | installed-not-running");
    EXPECT_EQ(lines[0], apps[0].id + " | " + std::string(80, 'N') + " | installed-not-running");
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("zz "); }), 1);
    EXPECT_LT(lines.size(), 31u);
}

TEST_F(OllamaAgentPlanningTest, OnlyTheFirst256EntriesAreLookedAt) {
    // The usable application is entry 257, behind 256 that can't be used. It is never reached, so
    // planning fails as if nothing had been offered.
    std::vector<AgentApplication> apps(256, planApp("bad id", "Bad", false));
    apps.push_back(planApp("org.gnome.Calculator", "Calculator", false));
    EXPECT_THROW(planner()->planAgent("qwen3", "Open it", apps, std::nullopt, "", AgentEffort::quick, 0),
                 AgentPlanningError);
    EXPECT_TRUE(engine.received("/api/chat").empty());
}

TEST_F(OllamaAgentPlanningTest, OnlyAFreshSnapshotOfAnOfferedRunningApplicationIsShown) {
    // Both are running and neither is named in the goal, so they tie at 2 points. The snapshot
    // lifts the second to 22, which is why it comes first below.
    std::vector<AgentApplication> apps{planApp("org.gnome.Calculator", "Calculator", true),
                                       planApp("org.gnome.TextEditor", "Text Editor", true)};
    AgentSnapshot snapshot{"org.gnome.TextEditor", "[1] Button Save", kPlanningNow.addingSeconds(-29)};
    engine.enqueue("/api/chat", planReply("inspect", "org.gnome.TextEditor"));
    planner()->planAgent("qwen3", "Do it", apps, snapshot, "", AgentEffort::quick, 0);
    Json fresh = lastPlanningBody();
    EXPECT_TRUE(fresh["messages"][1]["content"].get<std::string>().ends_with(
        "<snapshot>\nApplication ID: org.gnome.TextEditor\n[1] Button Save\n</snapshot>"));
    // The snapshot's application gains 20 points, stale or not.
    EXPECT_EQ(offeredLines(fresh)[0], "org.gnome.TextEditor | Text Editor | running");

    // The limit is strict: at 29 seconds the snapshot was shown, at exactly 30 it is stale and
    // replaced by the placeholder. Its application still ranks first.
    snapshot.capturedAt = kPlanningNow.addingSeconds(-30);
    engine.enqueue("/api/chat", planReply("complete", "org.gnome.TextEditor"));
    // The failure is kept and checked last, because the request was sent before the error and its
    // body is examined first.
    auto failure =
        failureOf([&] { planner()->planAgent("qwen3", "Do it", apps, snapshot, "", AgentEffort::quick, 0); });
    Json stale = lastPlanningBody();
    EXPECT_NE(stale["messages"][1]["content"].get<std::string>().find("No current snapshot."), std::string::npos);
    EXPECT_EQ(offeredLines(stale)[0], "org.gnome.TextEditor | Text Editor | running");
    EXPECT_THROW(std::rethrow_exception(failure), AgentPlanningError);
}

TEST_F(OllamaAgentPlanningTest, HistoryKeepsItsEndWithinTheBudget) {
    engine.enqueue("/api/chat", planReply("launch", "org.gnome.Calculator"));
    // 3 + 5000 + 3 = 5006 bytes with a marker at each end, so the text shows which side was cut.
    std::string history = "old" + std::string(5000, 'h') + "new";
    auto decision =
        planner()->planAgent("qwen3", "Open calculator", {planApp("org.gnome.Calculator", "Calculator", false)},
                             std::nullopt, history, AgentEffort::quick, 0);
    std::string user = lastPlanningBody()["messages"][1]["content"];
    auto open = user.find("<history>\n") + 10;
    // The search includes the newline before the closing tag, so the measured length is the
    // history alone. It must equal the budget exactly, and the "new" at the end shows that the
    // oldest text is dropped.
    auto close = user.find("\n</history>");
    EXPECT_EQ(static_cast<long long>(close - open), decision.budget.historyBytes);
    EXPECT_TRUE(user.substr(open, close - open).ends_with("hnew"));
}

TEST_F(OllamaAgentPlanningTest, InvalidGoalsAndMissingApplicationsFailBeforeTheRequest) {
    auto client = planner();
    std::vector<AgentApplication> apps{planApp("org.gnome.Calculator", "Calculator", false)};
    // A goal of spaces counts as empty. The next two calls cover a goal of 3001 characters and a
    // list whose only application has no name, which is the same as having none.
    EXPECT_THROW(client->planAgent("qwen3", "  ", apps, std::nullopt, "", AgentEffort::quick, 0), AgentPlanningError);
    EXPECT_THROW(client->planAgent("qwen3", std::string(3001, 'g'), apps, std::nullopt, "", AgentEffort::quick, 0),
                 AgentPlanningError);
    EXPECT_THROW(
        client->planAgent("qwen3", "Go", {planApp("org.x", "", false)}, std::nullopt, "", AgentEffort::quick, 0),
        AgentPlanningError);
    EXPECT_TRUE(engine.received("/api/chat").empty());
}

}  // namespace
}  // namespace tessal
