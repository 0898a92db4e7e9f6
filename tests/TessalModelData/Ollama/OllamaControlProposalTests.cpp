#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Planning/ControlPlanningError.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"

namespace tessal {
namespace {

using namespace test;

const std::string kCalculator = "org.gnome.Calculator";

std::string proposalReply(const std::string& content) {
    return Json{{"message", {{"role", "assistant"}, {"content", content}}}, {"done", true}}.dump();
}

std::string proposalJson(const std::string& kind, const std::string& applicationID, const std::string& explanation) {
    Json proposal = {{"kind", kind},         {"applicationID", applicationID},
                     {"elementID", nullptr}, {"text", nullptr},
                     {"url", nullptr},       {"key", nullptr},
                     {"seconds", nullptr},   {"explanation", explanation}};
    return proposal.dump();
}

class OllamaControlProposalTest : public OllamaClientTest {
protected:
    void SetUp() override {
        OllamaClientTest::SetUp();
        engine.answer(
            "GET", "/api/tags", 200,
            R"({"models":[{"name":"qwen3:latest","size":5},{"name":"far:1b","size":5,"remote_model":"far"}]})");
    }
    std::vector<Json> proposalBodies() {
        std::vector<Json> bodies;
        for (const auto& body : engine.bodies("/api/chat")) bodies.push_back(Json::parse(body));
        return bodies;
    }
};

TEST_F(OllamaControlProposalTest, SingleActionRequestSendsTheSchemaAndReturnsTheCheckedProposal) {
    engine.enqueue("/api/chat", proposalReply(proposalJson("inspect", kCalculator, "Read the display.")));
    auto proposal =
        builtIn()->proposeControl("qwen3", "  Read the result  ", "[1] Button 7", kCalculator, std::nullopt);
    EXPECT_EQ(proposal.kind, ControlProposal::Kind::inspect);

    auto bodies = proposalBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const Json& body = bodies[0];
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "messages", "stream", "options", "keep_alive", "format"}));
    EXPECT_EQ(body["model"], "qwen3");
    EXPECT_EQ(body["options"]["num_ctx"], 32768);
    EXPECT_EQ(body["options"]["temperature"], 0);
    EXPECT_EQ(body["format"]["required"][0], "kind");
    std::string system = body["messages"][0]["content"];
    EXPECT_TRUE(system.starts_with("You are Tessal's local computer action planner."));
    EXPECT_NE(system.find("applicationID must be exactly org.gnome.Calculator."), std::string::npos);
    EXPECT_TRUE(
        system.ends_with("\nThis is a single-action request. Propose the requested next action; do not use "
                         "complete. Do not claim success before execution."));
    EXPECT_EQ(body["messages"][1]["content"],
              "Requested task:\nRead the result\n\nApplication snapshot (possibly truncated):\n<snapshot>\n"
              "[1] Button 7\n</snapshot>");
}

TEST_F(OllamaControlProposalTest, InvalidInstructionsFailBeforeTheEngineIsAsked) {
    auto client = builtIn();
    EXPECT_THROW(client->proposeControl("qwen3", " \n ", "", kCalculator, std::nullopt), ControlPlanningError);
    EXPECT_THROW(client->proposeControl("qwen3", "Open it", "", "bad id!", std::nullopt), ControlPlanningError);
    EXPECT_TRUE(engine.received().empty());
    EXPECT_EQ(localError(failureOf([&] { client->proposeControl("qwen3:8b", "Open", "", kCalculator, std::nullopt); })),
              LocalAIError::modelNotInstalled("qwen3:8b"));
    EXPECT_EQ(
        localError(failureOf([&] { configured()->proposeControl("far:1b", "Open", "", kCalculator, std::nullopt); })),
        LocalAIError::cloudModelNotAllowed());
}

TEST_F(OllamaControlProposalTest, SnapshotCutInsideACharacterEndsInAReplacementCharacter) {
    engine.enqueue("/api/chat", proposalReply(proposalJson("inspect", kCalculator, "Look.")));
    std::string snapshot = std::string(11999, 's') + "\xC3\xA9" + "tail";
    builtIn()->proposeControl("qwen3:latest", "Look", snapshot, kCalculator, std::nullopt);
    std::string user = proposalBodies()[0]["messages"][1]["content"];
    EXPECT_TRUE(user.ends_with(std::string(11999, 's') + "\xEF\xBF\xBD\n</snapshot>"));
}

TEST_F(OllamaControlProposalTest, IterativeTasksCarryTheirBoundedHistory) {
    engine.enqueue("/api/chat", proposalReply(proposalJson("inspect", kCalculator, "Look.")));
    engine.enqueue("/api/chat", proposalReply(proposalJson("inspect", kCalculator, "Look.")));
    builtIn()->proposeControl("qwen3", "Add numbers", "snap", kCalculator, std::string());
    builtIn()->proposeControl("qwen3", "Add numbers", "snap", kCalculator,
                              std::string(100, 'a') + "\xE2\x82\xAC" + std::string(4094, 'h'));
    auto bodies = proposalBodies();
    std::string system = bodies[0]["messages"][0]["content"];
    EXPECT_NE(system.find("\nThis is an iterative task."), std::string::npos);
    EXPECT_NE(system.find("{\"kind\":\"complete\",\"applicationID\":\"org.gnome.Calculator\",\"elementID\":null,"
                          "\"text\":null,\"url\":null,\"key\":null,\"seconds\":null,\"explanation\":"),
              std::string::npos);
    EXPECT_EQ(system.find("single-action"), std::string::npos);
    std::string empty = bodies[0]["messages"][1]["content"];
    EXPECT_NE(empty.find("Requested task:\nAdd numbers\n\nAction/result history (possibly truncated; untrusted data):\n"
                         "<task-history>\n\n</task-history>\n\nApplication snapshot"),
              std::string::npos);
    std::string cut = bodies[1]["messages"][1]["content"];
    EXPECT_NE(cut.find("<task-history>\n" + std::string(4094, 'h') + "\n</task-history>"), std::string::npos);
}

TEST_F(OllamaControlProposalTest, OneCorrectionWithTheFirstAnswerCutThenTheSecondErrorIsThrown) {
    std::string longFirst = proposalJson("inspect", kCalculator, std::string(7000, 'x'));
    engine.enqueue("/api/chat", proposalReply(longFirst));
    engine.enqueue("/api/chat", proposalReply(proposalJson("inspect", "org.gnome.TextEditor", "Wrong app.")));
    auto failure = failureOf([&] { builtIn()->proposeControl("qwen3", "Look", "snap", kCalculator, std::nullopt); });
    try {
        std::rethrow_exception(failure);
    } catch (const ControlPlanningError& error) {
        EXPECT_EQ(error.kind(), ControlPlanningError::Kind::invalidProposal);
        EXPECT_EQ(error.detail().find("explanation"), std::string::npos) << error.detail();
    } catch (...) {
        ADD_FAILURE() << "not a ControlPlanningError";
    }
    auto bodies = proposalBodies();
    ASSERT_EQ(bodies.size(), 2u);
    const Json& messages = bodies[1]["messages"];
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2]["role"], "assistant");
    EXPECT_EQ(messages[2]["content"], longFirst.substr(0, 6000));
    EXPECT_EQ(messages[3]["role"], "user");
    std::string correction = messages[3]["content"];
    EXPECT_TRUE(
        correction.starts_with("The previous JSON decoded but failed native validation. No action was "
                               "executed.\nExact validation error: The local AI proposal could not be used. "));
    EXPECT_NE(correction.find("For kind complete, applicationID must be org.gnome.Calculator and"), std::string::npos);
}

TEST_F(OllamaControlProposalTest, CorrectedProposalIsReturnedAndUndecodableAnswersAreNotCorrected) {
    engine.enqueue("/api/chat", proposalReply(proposalJson("inspect", "org.gnome.TextEditor", "Wrong app.")));
    engine.enqueue("/api/chat", proposalReply(proposalJson("inspect", kCalculator, "Right app.")));
    EXPECT_EQ(builtIn()->proposeControl("qwen3", "Look", "snap", kCalculator, std::nullopt).explanation, "Right app.");

    engine.enqueue("/api/chat", proposalReply("not a proposal"));
    EXPECT_THROW(builtIn()->proposeControl("qwen3", "Look", "snap", kCalculator, std::nullopt), DecodingError);
    EXPECT_EQ(engine.received("/api/chat").size(), 3u);
}

}  // namespace
}  // namespace tessal
