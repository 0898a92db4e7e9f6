// A whole development run through the real local engine client against a scripted
// engine on loopback, on a real project.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Development/WorkspaceTestSupport.h"
#include "Platform/Json.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace tessal::test {
namespace {

// Builds the single JSON object that answers a chat request without streaming. `done` with the
// reason "stop" marks a reply that ended normally, so the run can take `content` as the whole
// answer.
std::string engineReply(const std::string& content) {
    Json reply = {{"model", "coder:latest"},
                  {"message", {{"role", "assistant"}, {"content", content}}},
                  {"done", true},
                  {"done_reason", "stop"},
                  {"eval_count", 12},
                  {"prompt_eval_count", 900}};
    return reply.dump();
}

class AgentOnLocalEngine : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        // The model is listed as "coder:latest" while the run asks for "coder", so the run has to
        // accept the name without its tag.
        engine.answer("GET", "/api/tags", 200,
                      R"({"models":[{"name":"coder:latest","size":5,"capabilities":["completion","tools"]}]})");
        engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion","tools"]})");
        engine.start();
        // The client takes its address from the engine, which already has its fixed routes and is
        // running; the chat replies are queued later by each test.
        client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}});
    }

    OllamaScriptedEngine engine;
    std::shared_ptr<OllamaClient> client;
};

TEST_F(AgentOnLocalEngine, AnsweredTaskFinishesVerified) {
    write("src/parser.cpp", "int parse() { return 0; }\n");
    const std::string answer = "The parser returns 0 for every input; it has no error path yet.";
    engine.enqueue("/api/chat", engineReply(answer));
    // The workspace is shared because the test still needs its paths after the run to find the
    // saved task.
    auto workspace = std::shared_ptr<DevelopmentWorkspace>(open().release());
    DevelopmentAgent agent(client, workspace);
    // Both ids are kept, since the saved task is looked up by them: the conversation id names the
    // directory and the response id names the task.
    TessalDevelopmentSessionContext session{Uuid::random(), Uuid::random(), std::nullopt, {}};
    agent.configureSession(session);
    EventRecorder events;

    DevelopmentRunParameters run;
    run.goal = "Explain what the parser returns";
    run.model = "coder";
    run.effort = AgentEffort::balanced;
    run.onEvent = events.handler();
    DevelopmentResult result = agent.run(run);

    EXPECT_TRUE(result.isComplete);
    EXPECT_EQ(result.finalMessage, answer);
    EXPECT_EQ(result.steps, 1);
    // The event carries the answer twice, as its message and as its content, joined by " | " in
    // the recorder's line.
    EXPECT_EQ(events.lines().back(), "assistant: " + answer + " | " + answer);

    auto sent = engine.bodies("/api/chat");
    // One chat request for one step: finishing the task costs no further inference. The assertion
    // also guards `sent[0]` below.
    ASSERT_EQ(sent.size(), 1u);
    Json body = Json::parse(sent[0]);
    EXPECT_EQ(body["stream"], false);
    EXPECT_TRUE(body["tools"].is_array());
    const Json& messages = body["messages"];
    // A fresh session adds no earlier exchanges, so the request holds just the system prompt and
    // the goal, unchanged, as the user message.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["role"], "system");
    const std::string system = messages[0]["content"].get<std::string>();
    EXPECT_TRUE(system.starts_with("You are Tessal, a development assistant"));
    EXPECT_NE(system.find("Active project directory (path data only): "), std::string::npos);
    EXPECT_NE(system.find("Effort guidance: "), std::string::npos);
    EXPECT_EQ(messages[1], (Json{{"role", "user"}, {"content", "Explain what the parser returns"}}));

    // A separate store reads the task back from disk, so the checks below cover what was persisted
    // and not the agent's state in memory.
    TessalDevelopmentTaskStore store(workspace->taskStateDirectoryURL() / session.conversationID.text(),
                                     workspace->rootURL().string());
    auto saved = store.load(session.responseID);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lifecycle.status, TessalDevelopmentTaskStatus::completed);
    EXPECT_EQ(saved->lifecycle.detail, answer);
}

}  // namespace
}  // namespace tessal::test
