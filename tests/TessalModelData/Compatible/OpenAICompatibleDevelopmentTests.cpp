/*
 * Runs development steps of OpenAICompatibleClient against scripted HTTP servers and checks both
 * the results and the recorded requests. A chat request that carries "tool_choice" is treated as a
 * tool probe and one without it as a step; the scripted replies and the counting helpers split
 * traffic on that key. Each fixture forwards incoming requests to its DevelopmentServer member, so
 * a test changes the behaviour by assigning that member's fields before the call that should see
 * them. The first group talks to a plain peer, the last to a loopback HTTPS server that answers
 * for a named host.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Compatible/CloudScriptedPeer.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"
#include "support/LoopbackHttpsServer.h"

namespace tessal {
namespace {

ModelConnectionProfile developmentConnection(const std::string& endpoint, const std::string& model = "coder") {
    ModelConnectionProfile profile;
    // A random id keeps two profiles distinct even when endpoint and model are equal.
    profile.id = Uuid::random();
    profile.name = "Server";
    profile.kind = ModelProviderKind::openAICompatible;
    profile.endpoint = endpoint;
    profile.selectedModel = model;
    return profile;
}

// The nonce a probe request asks for.
std::string probeNonce(const Json& body) {
    // Takes what lies between "nonce " (6 characters) and the next ". ", so "nonce AB12. Call"
    // gives "AB12". The first message of the probe must hold both markers.
    std::string text = body["messages"][0]["content"].get<std::string>();
    auto start = text.find("nonce ") + 6;
    return text.substr(start, text.find(". ", start) - start);
}

// The arguments go in as a string of JSON, not as a nested object, which is how the chat
// completions format carries them.
Json toolCall(const std::string& id, const std::string& name, const Json& arguments) {
    return Json{
        {"id", id}, {"type", "function"}, {"function", {{"name", name}, {"arguments", json::writeCompact(arguments)}}}};
}

// Wraps the message as the only choice of a reply. The message is taken by value, so setting the
// role leaves the caller's object alone.
std::string completion(Json message, const std::string& finish) {
    message["role"] = "assistant";
    return json::writeCompact(Json{{"choices", Json::array({Json{{"message", message}, {"finish_reason", finish}}})}});
}

// A server whose probe answers are made by `probeReply` and whose steps by `stepReply`.
struct DevelopmentServer {
    // By default the probe passes: one call to the expected tool that echoes the nonce it was
    // given.
    std::function<std::string(const std::string& nonce)> probeReply = [](const std::string& nonce) {
        return completion(Json{{"content", ""},
                               {"tool_calls", Json::array({toolCall("p1", "tessal_check_tools", {{"nonce", nonce}})})}},
                          "tool_calls");
    };
    // By default a step ends at once with plain text and no tool call.
    std::function<std::string(const Json& body)> stepReply = [](const Json&) {
        return completion(Json{{"content", "Done."}}, "stop");
    };
    // Status and body are read on each model list request, so a test can change them between two
    // calls.
    int modelsStatus = 200;
    std::string models = R"({"data":[{"id":"coder"}]})";

    void handle(const std::string& path, const std::string& requestBody, httplib::Response& response) {
        // Matching the end of the path keeps this independent of the base path, such as "/v1". The
        // length test comes first because size() - 7 would wrap around for a shorter path.
        if (path.size() >= 7 && path.substr(path.size() - 7) == "/models") {
            response.status = modelsStatus;
            response.set_content(models, "application/json");
            return;
        }
        // Whatever is not a model list request must carry a JSON body. The nonce is only extracted
        // for probes, as a step's message has none.
        Json body = json::parse(requestBody);
        std::string reply = body.contains("tool_choice") ? probeReply(probeNonce(body)) : stepReply(body);
        response.set_content(reply, "application/json");
    }
};

// One user message only: the DeepSeek test recognises the first turn by a "messages" array of size
// 1.
std::vector<DevelopmentMessage> task() { return {DevelopmentMessage("user", "Fix the bug.")}; }

// Hands back the exception instead of letting it end the test, so a table loop can inspect it and
// go on. Null means the work finished without throwing.
std::exception_ptr stepFailure(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

class OpenAICompatibleDevelopmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler looks up the server's fields when a request arrives, so replies assigned
        // after SetUp still take effect.
        peer.respond([this](const test::CloudRecordedRequest& request, httplib::Response& response) {
            server.handle(request.path, request.body, response);
        });
    }
    // Builds a new client without an API key. Settings have to be passed here, since they go into
    // the profile before the client is constructed.
    std::unique_ptr<OpenAICompatibleClient> client(ModelSettings settings = {}) {
        auto profile = developmentConnection(peer.baseURL() + "/v1");
        profile.settings = settings;
        return std::make_unique<OpenAICompatibleClient>(profile, std::nullopt);
    }
    // Counts the probes the peer has recorded since the test began, across all clients of that
    // test. To measure a single call, compare the count before and after it.
    std::size_t probes() {
        std::size_t count = 0;
        for (const auto& request : peer.received("/v1/chat/completions")) {
            if (json::parse(request.body).contains("tool_choice")) ++count;
        }
        return count;
    }

    test::CloudScriptedPeer peer;
    DevelopmentServer server;
};

TEST_F(OpenAICompatibleDevelopmentTest, UnverifiedModelIsListedAndProbedOnce) {
    auto developer = client();
    // The first step on an unknown model costs three requests: the model list, the probe, then the
    // step itself. The second step below must send only its own, which shows that the client
    // remembers both answers.
    auto step = developer->developmentStep("coder", task(), AgentEffort::balanced, DevelopmentMode::agent);
    EXPECT_EQ(step.message.content, "Done.");
    EXPECT_EQ(peer.received("/v1/models").size(), 1u);
    EXPECT_EQ(probes(), 1u);
    developer->developmentStep("coder", task(), AgentEffort::balanced, DevelopmentMode::agent);
    EXPECT_EQ(peer.received("/v1/models").size(), 1u);
    EXPECT_EQ(probes(), 1u);

    // Chat requests are indexed in order of arrival: 0 is the probe and 1 the first step.
    auto probe = json::parse(peer.received("/v1/chat/completions")[0].body);
    // The probe forces the one tool by name, so a model that can call tools has no reason to
    // answer in text.
    EXPECT_EQ(probe["tool_choice"], (Json{{"type", "function"}, {"function", {{"name", "tessal_check_tools"}}}}));
    EXPECT_EQ(probe["max_tokens"], 2048);
    EXPECT_EQ(probe["stream"], false);
    EXPECT_EQ(probe["tools"][0]["function"]["parameters"]["required"], Json::array({"nonce"}));
    auto request = json::parse(peer.received("/v1/chat/completions")[1].body);
    // A real step offers tools but leaves the choice to the model.
    EXPECT_FALSE(request.contains("tool_choice"));
    EXPECT_FALSE(request["tools"].empty());
}

TEST_F(OpenAICompatibleDevelopmentTest, ModelListedWithToolsIsNotProbed) {
    // "coder" declares tools, so its word is taken; "seer" declares only vision and has to be
    // probed.
    server.models = R"({"data":[{"id":"coder","capabilities":["tools"]},{"id":"seer","capabilities":["vision"]}]})";
    auto developer = client();
    auto model = developer->developmentModel("coder", false, AgentEffort::automatic);
    EXPECT_EQ(model.capabilities, (std::vector<std::string>{"tools"}));
    EXPECT_EQ(probes(), 0u);
    auto seer = developer->developmentModel("seer", false, AgentEffort::automatic);
    // The passed probe adds "tools" to the declared capabilities rather than replacing them.
    EXPECT_EQ(seer.capabilities, (std::vector<std::string>{"tools", "vision"}));
    EXPECT_EQ(probes(), 1u);

    // Automatic selection takes the first of the sorted list; without it an empty name fails.
    EXPECT_EQ(developer->developmentModel("", true, AgentEffort::automatic).name, "coder");
    EXPECT_THROW(developer->developmentModel("", false, AgentEffort::automatic), ModelProviderError);
}

TEST_F(OpenAICompatibleDevelopmentTest, ServerWithoutModelListStillRunsANamedModel) {
    // A missing model list is not fatal when the caller names the model: the probe alone decides.
    server.modelsStatus = 404;
    auto developer = client();
    EXPECT_EQ(developer->developmentStep("coder", task(), AgentEffort::quick, DevelopmentMode::agent).message.content,
              "Done.");
    EXPECT_EQ(probes(), 1u);
}

// A probe passes only with exactly one call, to the expected tool, whose arguments are the nonce
// and nothing else. Text beside the call does no harm.
TEST_F(OpenAICompatibleDevelopmentTest, ProbePassAndFailTable) {
    auto call = [](const std::string& name, const Json& arguments) { return toolCall("p1", name, arguments); };
    struct Case {
        std::string name;
        std::function<std::string(const std::string&)> reply;
        bool passes;
    };
    // Each failing case breaks one condition and keeps the others intact. In "two calls", for
    // example, both calls would pass alone, so only their number can be the reason for the
    // refusal.
    std::vector<Case> cases{
        {"call and text",
         [&](const std::string& nonce) {
             return completion(Json{{"content", "Calling."},
                                    {"tool_calls", Json::array({call("tessal_check_tools", {{"nonce", nonce}})})}},
                               "tool_calls");
         },
         true},
        {"extra argument",
         [&](const std::string& nonce) {
             return completion(
                 Json{{"tool_calls", Json::array({call("tessal_check_tools", {{"nonce", nonce}, {"extra", 1}})})}},
                 "tool_calls");
         },
         false},
        {"wrong nonce",
         [&](const std::string&) {
             return completion(Json{{"tool_calls", Json::array({call("tessal_check_tools", {{"nonce", "X"}})})}},
                               "tool_calls");
         },
         false},
        {"two calls",
         [&](const std::string& nonce) {
             return completion(
                 Json{{"tool_calls", Json::array({call("tessal_check_tools", {{"nonce", nonce}}),
                                                  toolCall("p2", "tessal_check_tools", {{"nonce", nonce}})})}},
                 "tool_calls");
         },
         false},
        {"other name",
         [&](const std::string& nonce) {
             return completion(Json{{"tool_calls", Json::array({call("read_file", {{"nonce", nonce}})})}},
                               "tool_calls");
         },
         false},
        {"text only",
         [&](const std::string&) {
             return completion(Json{{"content", "I cannot."}}, "stop");
         },
         false},
    };
    for (const auto& item : cases) {
        server.probeReply = item.reply;
        // Each case needs its own client, because a passed probe is remembered and would hide the
        // replies of the cases after it.
        auto developer = client();
        auto failure = stepFailure([&] { developer->developmentModel("coder", false, AgentEffort::automatic); });
        if (item.passes) {
            EXPECT_EQ(failure, nullptr) << item.name;
        } else {
            EXPECT_THROW(std::rethrow_exception(failure), ModelProviderError) << item.name;
            // EXPECT_THROW only checks the type, so the exception is thrown a second time to read
            // its kind. The empty catch-all is enough, as a wrong type has already been reported
            // above.
            try {
                std::rethrow_exception(failure);
            } catch (const ModelProviderError& error) {
                EXPECT_EQ(error.kind(), ModelProviderError::Kind::unsupportedTools) << item.name;
            } catch (...) {
            }
            // A failed probe is not remembered.
            auto before = probes();
            // The second failure is expected and dropped; only the extra probe it causes matters.
            stepFailure([&] { developer->developmentModel("coder", false, AgentEffort::automatic); });
            EXPECT_EQ(probes(), before + 1) << item.name;
        }
    }
}

TEST_F(OpenAICompatibleDevelopmentTest, ReplyChecksTable) {
    struct Case {
        std::string name;
        DevelopmentMode mode;
        std::string reply;
        std::string failure;  // empty: accepted
    };
    // Tool markup printed as text is an error only when the reply has no native call; beside one
    // it is tolerated. In the plan mode case a single unavailable tool rejects the whole reply,
    // although it holds two calls.
    std::vector<Case> cases{
        {"printed markup", DevelopmentMode::agent,
         completion(Json{{"content", "<tool_call>\n{\"name\": \"read_file\", \"arguments\": {}}\n</tool_call>"}},
                    "stop"),
         TessalModelDataText::serverPrintedToolMarkup()},
        {"markup beside a native call", DevelopmentMode::agent,
         completion(Json{{"content", "<tool_call>\n{\"name\": \"read_file\", \"arguments\": {}}\n</tool_call>"},
                         {"tool_calls", Json::array({toolCall("c1", "read_file", {{"path", "a.txt"}})})}},
                    "tool_calls"),
         ""},
        {"tool not offered in plan mode", DevelopmentMode::plan,
         completion(Json{{"tool_calls", Json::array({toolCall("c1", "read_file", {{"path", "a"}}),
                                                     toolCall("c2", "run_command", {{"command", "ls"}})})}},
                    "tool_calls"),
         TessalModelDataText::toolUnavailableInMode()},
    };
    // One client can serve all cases, since these replies concern steps and the probe keeps its
    // passing default.
    auto developer = client();
    for (const auto& item : cases) {
        // Capturing by reference is fine here: the step finishes within this iteration, while the
        // item is still alive.
        server.stepReply = [&item](const Json&) { return item.reply; };
        auto failure = stepFailure([&] { developer->developmentStep("coder", task(), AgentEffort::quick, item.mode); });
        if (item.failure.empty()) {
            EXPECT_EQ(failure, nullptr) << item.name;
            continue;
        }
        try {
            // Without an exception control falls through to ADD_FAILURE. An exception of another
            // type is not caught here and fails the test by leaving it.
            if (failure) std::rethrow_exception(failure);
            ADD_FAILURE() << item.name;
        } catch (const DevelopmentAgentError& error) {
            EXPECT_EQ(error, DevelopmentAgentError::invalidTool(item.failure)) << item.name;
        }
    }
}

// The limit is inclusive: a body of exactly maximumCompletionBytes is accepted and one byte more
// is refused.
TEST_F(OpenAICompatibleDevelopmentTest, CompletionIsReadUpToItsLimit) {
    auto developer = client();
    // Settles the model list and the probe first, so the steps below exchange nothing but the
    // sized replies.
    developer->developmentModel("coder", false, AgentEffort::automatic);
    // Produces a valid completion of exactly `total` bytes. It drops the closing brace, opens a
    // "pad" field and fills it, keeping 2 bytes for the closing quote and brace: with 100 bytes so
    // far and a total of 150, it adds 48 fill bytes and 2 closing ones. The total must leave room
    // for those 2 bytes, as the subtraction is unsigned.
    auto sized = [](std::size_t total) {
        std::string head = completion(Json{{"content", "x"}}, "stop");
        std::string body = head.substr(0, head.size() - 1) + ",\"pad\":\"";
        return body + std::string(total - body.size() - 2, 'p') + "\"}";
    };
    server.stepReply = [&](const Json&) { return sized(OpenAICompatibleClient::maximumCompletionBytes); };
    EXPECT_EQ(developer->developmentStep("coder", task(), AgentEffort::quick, DevelopmentMode::agent).message.content,
              "x");
    server.stepReply = [&](const Json&) { return sized(OpenAICompatibleClient::maximumCompletionBytes + 1); };
    try {
        developer->developmentStep("coder", task(), AgentEffort::quick, DevelopmentMode::agent);
        ADD_FAILURE() << "an oversized completion was read";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error, ModelProviderError::invalidResponse(TessalModelDataText::responseTooLarge()));
    }
}

TEST_F(OpenAICompatibleDevelopmentTest, TokenLimitSwitchAppliesToTheExchange) {
    int refused = 0;
    server.stepReply = [](const Json&) { return completion(Json{{"content", "Done."}}, "stop"); };
    // Replaces the handler from SetUp. A request that still uses "max_tokens" is refused with a
    // hint at the other field; the rest goes to the usual server.
    peer.respond([&](const test::CloudRecordedRequest& request, httplib::Response& response) {
        if (request.body.find("\"max_tokens\"") != std::string::npos) {
            ++refused;
            response.status = 400;
            response.set_content(
                R"({"error":{"message":"'max_tokens' is not supported; use 'max_completion_tokens'"}})",
                "application/json");
            return;
        }
        server.handle(request.path, request.body, response);
    });
    auto developer = client();
    developer->developmentStep("coder", task(), AgentEffort::quick, DevelopmentMode::agent);
    developer->developmentStep("coder", task(), AgentEffort::quick, DevelopmentMode::agent);
    // The probe is the first request with a token limit, so it takes the only refusal. Its retry
    // and both steps must already use the other field; a switch forgotten between requests would
    // raise the count.
    EXPECT_EQ(refused, 1);
}

TEST_F(OpenAICompatibleDevelopmentTest, SmallContextFailsBeforeSending) {
    ModelSettings settings;
    // Large enough for the model check and its probe, but too small for a step.
    settings.contextTokens = 2048;
    auto developer = client(settings);
    developer->developmentModel("coder", false, AgentEffort::automatic);
    // Counts requests on every path, so the failing step may not even ask for the model list
    // again.
    auto before = peer.received().size();
    EXPECT_THROW(developer->developmentStep("coder", task(), AgentEffort::quick, DevelopmentMode::agent),
                 DevelopmentAgentError);
    EXPECT_EQ(peer.received().size(), before);
    // An empty transcript is refused with the same error type.
    EXPECT_THROW(developer->developmentStep("coder", {}, AgentEffort::quick, DevelopmentMode::agent),
                 DevelopmentAgentError);
}

// ---------------------------------------------------------------- DeepSeek

class DeepSeekDevelopmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine that
        // cannot start the HTTPS server reports a skip with its reason, not a failure.
        if (!host.isRunning()) GTEST_SKIP() << host.problem();
        host.respond([this](const httplib::Request& request, httplib::Response& response) {
            server.handle(request.path, request.body, response);
        });
    }
    // The endpoint names the public host, yet the requests arrive at the loopback server;
    // host.configuration() is what links the two.
    std::unique_ptr<OpenAICompatibleClient> client(const std::string& model = "deepseek-flash") {
        return std::make_unique<OpenAICompatibleClient>(developmentConnection("https://api.deepseek.com/v1", model),
                                                        std::string("sk-ds"), host.configuration());
    }
    // Collects the step bodies in order of arrival, leaving out model lists and probes. The result
    // is a snapshot, so it must be taken again after further steps.
    std::vector<Json> steps() {
        std::vector<Json> bodies;
        for (const auto& request : host.requests()) {
            if (request.path != "/v1/chat/completions") continue;
            Json body = json::parse(request.body);
            if (!body.contains("tool_choice")) bodies.push_back(body);
        }
        return bodies;
    }

    test::LoopbackHttpsServer host{{"api.deepseek.com"}};
    DevelopmentServer server;
};

TEST_F(DeepSeekDevelopmentTest, ReasoningReachesTheNextRequestWithinItsScope) {
    // Declaring "tools" spares the probe.
    server.models = R"({"data":[{"id":"deepseek-flash","capabilities":["tools"]}]})";
    // Acts as a two-turn conversation: a lone user message gets reasoning and a tool call, and a
    // longer transcript gets the final text.
    server.stepReply = [](const Json& body) {
        if (body["messages"].size() == 1) {
            return completion(Json{{"content", ""},
                                   {"reasoning_content", "Look at main.c first."},
                                   {"tool_calls", Json::array({toolCall("c1", "read_file", {{"path", "main.c"}})})}},
                              "tool_calls");
        }
        return completion(Json{{"content", "Fixed."}}, "stop");
    };
    auto developer = client();
    auto first = developer->developmentStep("deepseek-flash", task(), AgentEffort::maximum, DevelopmentMode::agent);
    // The continuation has to be present before the message goes back into a transcript, so the
    // test stops here without it.
    ASSERT_TRUE(first.message.continuation);

    std::vector<DevelopmentMessage> transcript = task();
    transcript.push_back(first.message);
    // The last argument repeats the call id "c1", which ties this result to the call in the
    // message before it.
    transcript.push_back(
        DevelopmentMessage("tool", "int main() {}", std::nullopt, std::string("read_file"), std::string("c1")));
    developer->developmentStep("deepseek-flash", transcript, AgentEffort::maximum, DevelopmentMode::agent);

    auto bodies = steps();
    ASSERT_EQ(bodies.size(), 2u);
    // Maximum effort shows up in three fields: thinking is switched on, the effort is "max" and
    // the token limit is 10240.
    EXPECT_EQ(bodies[0]["thinking"], (Json{{"type", "enabled"}}));
    EXPECT_EQ(bodies[0]["reasoning_effort"], "max");
    EXPECT_EQ(bodies[0]["max_tokens"], 10240);
    // Message 0 is the user's task, 1 the assistant's reply and 2 the tool result, so the
    // reasoning must return on index 1.
    EXPECT_EQ(bodies[1]["messages"][1]["reasoning_content"], "Look at main.c first.");

    // Another model of the same connection does not receive it.
    auto other = client("deepseek-v4-pro");
    // May be set after the client is built, because the list is only fetched once the step needs
    // it.
    server.models = R"({"data":[{"id":"deepseek-v4-pro","capabilities":["tools"]}]})";
    other->developmentStep("deepseek-v4-pro", transcript, AgentEffort::quick, DevelopmentMode::agent);
    bodies = steps();
    ASSERT_EQ(bodies.size(), 3u);
    // The default covers both valid outcomes: the field is absent, or it holds something other
    // than the first model's reasoning.
    EXPECT_NE(bodies[2]["messages"][1].value("reasoning_content", ""), "Look at main.c first.");
    EXPECT_EQ(bodies[2]["reasoning_effort"], "low");
}

}  // namespace
}  // namespace tessal
