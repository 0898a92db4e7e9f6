#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentInferenceRequest.h"
#include "ModelDomain/Images/TessalImageTextRecognizing.h"
#include "Platform/Log.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"
#include "TessalModelData/Ollama/TessalDevelopmentReplyFailure.h"

namespace tessal {
namespace {

using namespace test;

const std::string kCoderTags =
    R"({"models":[{"name":"coder:latest","size":5,"capabilities":["completion","tools"]},)"
    R"({"name":"seer:7b","size":5,"capabilities":["completion","tools","vision"]},)"
    R"({"name":"far:1b","size":5,"remote_model":"far","remote_host":"https://example.com","capabilities":["tools"]}]})";

std::string stepReply(const std::string& content, const std::string& doneReason = "stop", const Json& calls = nullptr) {
    Json message = {{"role", "assistant"}, {"content", content}};
    if (!calls.is_null()) message["tool_calls"] = calls;
    Json reply = {{"model", "coder"},          {"message", message}, {"done", true},
                  {"done_reason", doneReason}, {"eval_count", 7},    {"prompt_eval_count", 90}};
    return reply.dump();
}

Json stepCalls(int count) {
    Json calls = Json::array();
    for (int i = 0; i < count; ++i) {
        calls.push_back({{"function", {{"name", "read_file"}, {"arguments", {{"path", "f" + std::to_string(i)}}}}}});
    }
    return calls;
}

std::vector<DevelopmentMessage> stepTranscript() {
    return {DevelopmentMessage("system", "You are the agent."), DevelopmentMessage("user", "Fix the bug.")};
}

TessalDevelopmentInferenceRequest stepRequest(const std::string& model,
                                              std::vector<DevelopmentMessage> messages = stepTranscript(),
                                              AgentEffort effort = AgentEffort::balanced) {
    return TessalDevelopmentInferenceRequest(
        model, std::move(messages), TessalDevelopmentInferenceConfiguration(effort, DevelopmentMode::agent, {}));
}

class StepRecognizer : public TessalImageTextRecognizing {
public:
    std::string recognizeText(const TessalImageAttachment&) override { return "RECOGNISED WORDS"; }
};

// Collects what the step writes to the "Development inference" log.
class InferenceLogLines {
public:
    InferenceLogLines()
        : sink_([this](log::Level level, std::string_view category, std::string_view message) {
              if (level == log::Level::error && category == "Development inference") lines.emplace_back(message);
          }) {}
    std::vector<std::string> lines;

private:
    log::ScopedSink sink_;
};

template <typename Error, typename Body>
std::optional<Error> stepFailure(Body&& body) {
    try {
        body();
    } catch (const Error& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "other failure: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "no failure";
    return std::nullopt;
}

class OllamaDevelopmentStepTest : public OllamaClientTest {
protected:
    void SetUp() override {
        OllamaClientTest::SetUp();
        engine.answer("GET", "/api/tags", 200, kCoderTags);
    }
    std::vector<Json> chatBodies() {
        std::vector<Json> bodies;
        for (const auto& body : engine.bodies("/api/chat")) bodies.push_back(Json::parse(body));
        return bodies;
    }
};

TEST_F(OllamaDevelopmentStepTest, ReturnsTheReplyAndSendsTheCallersSpelling) {
    engine.enqueue("/api/chat", stepReply("", "stop", stepCalls(4)));
    auto step = builtIn()->developmentInference(stepRequest("coder"));
    ASSERT_TRUE(step.message.toolCalls);
    EXPECT_EQ(step.message.toolCalls->size(), 4u);

    auto bodies = chatBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const Json& body = bodies[0];
    EXPECT_EQ(body["model"], "coder");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["keep_alive"], "5m");
    EXPECT_FALSE(body.contains("think"));
    EXPECT_TRUE(body["tools"].is_array());
    EXPECT_FALSE(body["tools"].empty());
    EXPECT_EQ(body["options"]["temperature"], 0.1);
    EXPECT_EQ(body["messages"][1], (Json{{"role", "user"}, {"content", "Fix the bug."}}));
}

TEST_F(OllamaDevelopmentStepTest, LatestTagMatchingWorksBothWaysButNotAcrossTags) {
    engine.enqueue("/api/chat", stepReply("Done."));
    EXPECT_EQ(builtIn()->developmentInference(stepRequest("coder:latest")).message.content, "Done.");
    auto missing = stepFailure<LocalAIError>([&] { builtIn()->developmentInference(stepRequest("coder:30b")); });
    EXPECT_EQ(missing, LocalAIError::modelNotInstalled("coder:30b"));
    EXPECT_EQ(engine.received("/api/chat").size(), 1u);
}

TEST_F(OllamaDevelopmentStepTest, RemoteModelsOnlyOnConfiguredConnections) {
    auto refused = stepFailure<LocalAIError>([&] { builtIn()->developmentInference(stepRequest("far:1b")); });
    EXPECT_EQ(refused, LocalAIError::cloudModelNotAllowed());

    engine.respond("POST", "/api/show", [](const std::string& body) {
        std::string model = shownModel(body);
        Json answer = {
            {"capabilities", model == "far:1b" ? Json::array({"completion", "tools"}) : Json::array({"completion"})}};
        return std::pair<int, std::string>(200, answer.dump());
    });
    engine.enqueue("/api/chat", stepReply("Remote answer."));
    EXPECT_EQ(configured()->developmentInference(stepRequest("far:1b")).message.content, "Remote answer.");
    EXPECT_EQ(engine.received("/api/chat").size(), 1u);
}

TEST_F(OllamaDevelopmentStepTest, ConfiguredModelWithoutToolsIsRefused) {
    engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion"]})");
    auto refused = stepFailure<ModelProviderError>([&] { configured()->developmentInference(stepRequest("coder")); });
    EXPECT_EQ(refused, ModelProviderError::unsupportedTools());
    EXPECT_TRUE(engine.received("/api/chat").empty());
}

TEST_F(OllamaDevelopmentStepTest, ImagesGoAsBase64ToVisionModelsAndAsTextToOthers) {
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    std::vector<DevelopmentMessage> transcript = stepTranscript();
    transcript.push_back(DevelopmentMessage::withImages(
        "user", "Look.", {TessalImageAttachment(Uuid::random(), "shot.png", "image/png", png)}));
    auto client = std::make_unique<OllamaClient>(engine.baseURL(), HttpSessionConfiguration{},
                                                 std::make_shared<StepRecognizer>());
    engine.enqueue("/api/chat", stepReply("Seen."));
    engine.enqueue("/api/chat", stepReply("Read."));
    client->developmentInference(stepRequest("seer:7b", transcript));
    client->developmentInference(stepRequest("coder", transcript));

    auto bodies = chatBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["messages"][2]["images"], Json::array({json::base64Encode(png)}));
    EXPECT_FALSE(bodies[1]["messages"][2].contains("images"));
    EXPECT_NE(bodies[1]["messages"][2]["content"].get<std::string>().find("RECOGNISED WORDS"), std::string::npos);
}

TEST_F(OllamaDevelopmentStepTest, ReplyOfTheLimitIsReadAndOneByteMoreIsRefused) {
    auto replyOfSize = [](std::size_t size) {
        std::string empty = stepReply("");
        return stepReply(std::string(size - empty.size(), 'a'));
    };
    ASSERT_EQ(replyOfSize(131072).size(), 131072u);
    engine.enqueue("/api/chat", replyOfSize(131072));
    engine.enqueue("/api/chat", replyOfSize(131073));
    EXPECT_EQ(builtIn()->developmentInference(stepRequest("coder")).message.content.size(),
              131072u - stepReply("").size());
    auto tooLarge = stepFailure<DevelopmentAgentError>([&] { builtIn()->developmentInference(stepRequest("coder")); });
    EXPECT_EQ(tooLarge, DevelopmentAgentError::invalidTool(TessalModelDataText::toolResponseTooLarge()));
}

TEST_F(OllamaDevelopmentStepTest, StatusIsCheckedBeforeSize) {
    std::string bigError = Json{{"error", std::string(200000, 'e')}}.dump();
    engine.enqueue("/api/chat", 500, bigError);
    auto failure = stepFailure<LocalAIError>([&] { builtIn()->developmentInference(stepRequest("coder")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), LocalAIError::Kind::httpError);
}

TEST_F(OllamaDevelopmentStepTest, ReadingFailuresInTheirOrder) {
    struct Case {
        const char* label;
        std::string reply;
        std::function<void(const std::exception_ptr&)> check;
    };
    const std::vector<Case> cases = {
        {"five calls", stepReply("", "stop", stepCalls(5)),
         [](const std::exception_ptr& e) {
             try {
                 std::rethrow_exception(e);
             } catch (const DevelopmentAgentError& error) {
                 EXPECT_EQ(error, DevelopmentAgentError::invalidTool(TessalModelDataText::tooManyToolCalls()));
             }
         }},
        {"not done", R"({"message":{"role":"assistant","content":"x"},"done":false})",
         [](const std::exception_ptr& e) { EXPECT_EQ(localError(e), LocalAIError::incompleteStream()); }},
        {"user message", R"({"message":{"role":"user","content":"x"},"done":true})",
         [](const std::exception_ptr& e) { EXPECT_EQ(localError(e), LocalAIError::incompleteStream()); }},
        {"engine error", R"({"error":"model crashed","done":true})",
         [](const std::exception_ptr& e) { EXPECT_EQ(localError(e), LocalAIError::invalidResponse("model crashed")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        engine.enqueue("/api/chat", c.reply);
        c.check(failureOf([&] { builtIn()->developmentInference(stepRequest("coder")); }));
    }
    EXPECT_EQ(engine.received("/api/chat").size(), cases.size());
}

TEST_F(OllamaDevelopmentStepTest, ConfiguredConnectionsReportProviderErrorsWithoutTheEnginesText) {
    engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion","tools"]})");
    engine.enqueue("/api/chat", R"({"error":"secret engine detail","done":true})");
    engine.enqueue("/api/chat", 404, R"({"error":"missing"})");
    EXPECT_EQ(providerError(failureOf([&] { configured()->developmentInference(stepRequest("coder")); })),
              ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError()));
    EXPECT_EQ(providerError(failureOf([&] { configured()->developmentInference(stepRequest("coder")); })),
              ModelProviderError::http(404));
}

TEST_F(OllamaDevelopmentStepTest, TranscriptsWithoutUsableRolesFailBeforeAnyRequest) {
    for (auto transcript :
         {std::vector<DevelopmentMessage>{}, std::vector<DevelopmentMessage>{DevelopmentMessage("developer", "x")}}) {
        auto failure = stepFailure<DevelopmentAgentError>(
            [&] { builtIn()->developmentInference(stepRequest("coder", transcript)); });
        EXPECT_EQ(failure, DevelopmentAgentError::contextBudget());
    }
    EXPECT_TRUE(engine.received().empty());
}

TEST_F(OllamaDevelopmentStepTest, BlankStopTwiceLogsTwiceAndFailsWithTheSecondDiagnostic) {
    InferenceLogLines log;
    engine.enqueue("/api/chat", stepReply(" \n"));
    engine.enqueue("/api/chat", stepReply(""));
    auto failure =
        stepFailure<TessalDevelopmentReplyFailure>([&] { builtIn()->developmentInference(stepRequest("coder")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->originalError(), LocalAIError::invalidResponse(TessalModelDataText::ollamaNoAnswerOrTool()));
    EXPECT_EQ(failure->diagnostic().attempt, 2);
    EXPECT_EQ(failure->diagnostic().issue, TessalOllamaDevelopmentReplyIssue::emptyCompletion);
    EXPECT_EQ(failure->diagnostic().response.generatedTokens, 7);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(
        log.lines[0].starts_with("issue=emptyCompletion, adapter_attempt=1, done_reason=stop, context_tokens="));
    EXPECT_NE(log.lines[1].find("adapter_attempt=2"), std::string::npos);
    EXPECT_TRUE(log.lines[1].ends_with("generated_tokens=7, prompt_tokens=90"));

    auto bodies = chatBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1]["messages"][0]["role"], "system");
    EXPECT_TRUE(bodies[1]["messages"][0]["content"].get<std::string>().starts_with("The previous model response"));
    EXPECT_EQ(bodies[1]["messages"][1]["content"], "You are the agent.");
}

TEST_F(OllamaDevelopmentStepTest, ThroughTheProviderInterfaceTheFailureIsItsLocalError) {
    engine.enqueue("/api/chat", stepReply("", "length"));
    engine.enqueue("/api/chat", stepReply("", "length"));
    auto failure = failureOf(
        [&] { builtIn()->developmentStep("coder", stepTranscript(), AgentEffort::balanced, DevelopmentMode::agent); });
    EXPECT_EQ(localError(failure),
              LocalAIError::invalidResponse(TessalModelDataText::ollamaOutputLimitBeforeResponse()));
}

TEST_F(OllamaDevelopmentStepTest, BlankLoadFailsAtOnceWithOneLogLine) {
    InferenceLogLines log;
    engine.enqueue("/api/chat", stepReply("", "load"));
    auto failure = failureOf([&] { builtIn()->developmentInference(stepRequest("coder")); });
    EXPECT_EQ(localError(failure), LocalAIError::invalidResponse(TessalModelDataText::ollamaNoAnswerOrTool()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("issue=unexpectedEmptyCompletion, adapter_attempt=1, done_reason=load"));
    EXPECT_EQ(engine.received("/api/chat").size(), 1u);
}

TEST_F(OllamaDevelopmentStepTest, CutOffAnswerIsRetriedWithTheSameContext) {
    ModelSettings settings;
    settings.contextTokens = 24000;
    auto client = configuredWith(settings);
    engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion","tools"]})");
    engine.enqueue("/api/chat", stepReply("The answer is", "length"));
    engine.enqueue("/api/chat", stepReply("The answer is 42."));
    EXPECT_EQ(client->developmentInference(stepRequest("coder", stepTranscript(), AgentEffort::quick)).message.content,
              "The answer is 42.");
    auto bodies = chatBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["options"]["num_ctx"], 24000);
    EXPECT_EQ(bodies[1]["options"]["num_ctx"], bodies[0]["options"]["num_ctx"]);
}

TEST_F(OllamaDevelopmentStepTest, QuickEffortWithoutContextSettingAsksForTheSmallContext) {
    engine.enqueue("/api/chat", stepReply("ok"));
    builtIn()->developmentInference(stepRequest("coder", stepTranscript(), AgentEffort::quick));
    EXPECT_EQ(chatBodies()[0]["options"]["num_ctx"], 16384);
}

TEST_F(OllamaDevelopmentStepTest, FencedMarkupIsAnAnswerAndUnfencedMarkupIsRepairedOnce) {
    std::string fenced = "Example:\n```\n<function=read_file>\n</function>\n```\nNothing ran.";
    engine.enqueue("/api/chat", stepReply(fenced));
    EXPECT_EQ(builtIn()->developmentInference(stepRequest("coder")).message.content, fenced);

    std::string bare = "<function=read_file>\n<parameter=path>a</parameter>\n</function>";
    engine.enqueue("/api/chat", stepReply(bare));
    engine.enqueue("/api/chat", stepReply(bare));
    auto refused = stepFailure<DevelopmentAgentError>([&] { builtIn()->developmentInference(stepRequest("coder")); });
    EXPECT_EQ(refused, DevelopmentAgentError::invalidTool(TessalModelDataText::repeatedToolMarkup()));

    auto bodies = chatBodies();
    ASSERT_EQ(bodies.size(), 3u);
    const Json& repair = bodies[2]["messages"].back();
    EXPECT_EQ(repair["role"], "user");
    std::string text = repair["content"];
    EXPECT_TRUE(text.starts_with("The previous response printed a bare function block"));
    EXPECT_NE(text.find("do not copy another model family's XML grammar"), std::string::npos);
    EXPECT_EQ(bodies[2]["messages"].size(), bodies[1]["messages"].size() + 1);
}

TEST_F(OllamaDevelopmentStepTest, MarkupRepairThenBlankReplyFailsWithoutAThirdRequest) {
    InferenceLogLines log;
    engine.enqueue("/api/chat", stepReply("<function=list_files>\n</function>"));
    engine.enqueue("/api/chat", stepReply(""));
    auto failure =
        stepFailure<TessalDevelopmentReplyFailure>([&] { builtIn()->developmentInference(stepRequest("coder")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->diagnostic().attempt, 2);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(engine.received("/api/chat").size(), 2u);
}

}  // namespace
}  // namespace tessal
