#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Decimal.h"
#include "Platform/Error.h"
#include "Platform/Task.h"
#include "TessalModelData/Factory/TessalModelProviderFactory.h"
#include "TessalModelData/Responses/ResponsesTestPeer.h"
#include "TessalModelData/Responses/TessalOpenAICostEstimator.h"

namespace tessal {
namespace {

using namespace test::responses;

std::vector<ChatMessage> helloChat() { return {ChatMessage::make("user", "Say hello.")}; }

// The tokens a chat handed on, and how it ended.
struct ChatRun {
    std::vector<std::string> tokens;
    std::string result;
    std::string failure;  // empty on success
    int status = 0;       // of an HTTP failure
};

// Turns the outcome of a chat into plain data, so tests can compare success and failure alike.
// Tokens received before a failure stay in the result. Exceptions of other types pass through and
// fail the test.
ChatRun runChat(TessalOpenAIResponsesClient& client, const TessalChatInferenceRequest& request) {
    ChatRun run;
    try {
        // Each token arrives as a view, so it is copied into a string before the callback returns.
        run.result = client.chat(request, [&](std::string_view token) { run.tokens.emplace_back(token); });
    } catch (const ModelProviderError& error) {
        run.failure = error.message();
        run.status = error.status();
    } catch (const CancellationError&) {
        run.failure = "cancelled";
    }
    return run;
}

// The plain case: gpt-6-luna, no settings and automatic effort, for which the client asks for at
// most 4,096 output tokens.
ChatRun runPlainChat(TessalOpenAIResponsesClient& client) {
    return runChat(client,
                   TessalChatInferenceRequest("gpt-6-luna", helloChat(),
                                              TessalChatInferenceConfiguration(std::nullopt, AgentEffort::automatic)));
}

// The handler owns its copy of the body and repeats it for each request until another responder is
// installed. Error statuses use the same content type, so only the status tells them apart.
void serveEventStream(test::LoopbackHttpsServer& server, std::string body, int status = 200) {
    server.respond([body = std::move(body), status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "text/event-stream");
    });
}

TEST(OpenAIResponsesClientTest, AcceptsOnlyTheOfficialEndpointWithoutSampling) {
    struct Case {
        const char* endpoint;
        const char* outcome;  // the endpoint kept, or the failure
    };
    // A trailing slash, a missing path and capital letters in the host are normalized. An explicit
    // port 443 is accepted and kept as written. A deeper path, another port, plain http or another
    // host is refused.
    const Case cases[] = {
        {"https://api.openai.com/v1", "https://api.openai.com/v1"},
        {"https://api.openai.com/v1/", "https://api.openai.com/v1"},
        {"https://API.OpenAI.com", "https://api.openai.com/v1"},
        {"https://api.openai.com:443/v1", "https://api.openai.com:443/v1"},
        {"https://api.openai.com/v1/responses", "invalidEndpoint"},
        {"https://api.openai.com:8443/v1", "invalidEndpoint"},
        {"http://api.openai.com/v1", "invalidEndpoint"},
        {"https://api.example.com/v1", "invalidEndpoint"},
    };
    for (const Case& testCase : cases) {
        std::string outcome;
        try {
            // The endpoint is checked in the constructor, so a wrong one fails before any request
            // exists. No server is needed here.
            TessalOpenAIResponsesClient client(officialProfile("gpt-6-sol", {}, testCase.endpoint), std::nullopt);
            outcome = client.endpoint();
        } catch (const ModelProviderError& error) {
            // Failures of another kind put their message in the outcome, so a mismatch prints what
            // really happened.
            outcome = error.kind() == ModelProviderError::Kind::invalidEndpoint ? "invalidEndpoint" : error.message();
        }
        EXPECT_EQ(outcome, testCase.outcome) << testCase.endpoint;
    }
    // The unary plus turns each lambda into a function pointer. Without it the two would have
    // different types and could not share one list. A temperature of 0.0 counts as set, since only
    // an absent value means model-managed sampling.
    for (auto set : {+[](ModelSettings& s) { s.temperature = 0.0; }, +[](ModelSettings& s) { s.topP = 0.5; }}) {
        ModelSettings settings;
        set(settings);
        try {
            TessalOpenAIResponsesClient client(officialProfile("gpt-6-sol", settings), std::nullopt);
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << "sampling settings were accepted";
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidSettings);
            EXPECT_EQ(error.message(),
                      "This OpenAI connection uses model-managed sampling. Clear Temperature and Top P to use it.");
        }
    }
}

TEST(OpenAIResponsesClientTest, FactoryBuildsTheResponsesClientForTheOfficialEndpoint) {
    auto provider =
        TessalModelProviderFactory::makeProvider(officialProfile("gpt-6-sol-2026-01-15"), std::string("sk"));
    // The cast yields null for any other provider type, so the test below proves which client the
    // factory chose for this endpoint and a dated model name.
    auto* client = dynamic_cast<TessalOpenAIResponsesClient*>(provider.get());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->endpoint(), "https://api.openai.com/v1");
    EXPECT_NE(dynamic_cast<TessalDevelopmentMessageBudgetProviding*>(provider.get()), nullptr);
}

TEST(OpenAIResponsesClientTest, StreamsDeltasAndReportsUsage) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    // The created event carries no text and must not produce a token. The final document repeats
    // the whole answer, and the client compares it with the joined deltas: Hel and lo must give
    // Hello.
    serveEventStream(peer.server, sseEvent({{"type", "response.created"}}) + sseDelta("Hel") + sseDelta("lo") +
                                      sseCompleted(responseDocument(Json::array({textMessage("Hello")}))));
    auto client = peer.client();
    ChatRun run = runPlainChat(*client);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.tokens, (std::vector<std::string>{"Hel", "lo"}));
    EXPECT_EQ(run.result, "Hello");

    auto requests = peer.requestsTo("/v1/responses");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    Json body = requestBody(requests[0]);
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["max_output_tokens"], 4'096);
    // Automatic effort leaves the reasoning field out instead of sending a default, and a plain
    // chat offers no tools.
    EXPECT_FALSE(body.contains("reasoning"));
    EXPECT_FALSE(body.contains("tools"));

    auto events = peer.usage.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].observation.responseID, "resp_gpt-6-luna");
    // Checked before the usage is dereferenced; an unavailable result has no token counts.
    ASSERT_TRUE(events[0].observation.result.isMeasured());
    EXPECT_EQ(events[0].observation.result.measuredUsage()->inputTokens, 100);
}

// Without a setting the effort picks the limit: 2,048 for quick, 4,096 for automatic, 12,288 for
// ultra. A set limit of 1,000 wins over the 12,288 of ultra.
TEST(OpenAIResponsesClientTest, OutputTokensFollowEffortAndSettings) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    serveEventStream(peer.server, sseCompleted(responseDocument(Json::array({textMessage("ok")}))));
    ModelSettings limited;
    limited.maxOutputTokens = 1'000;
    struct Case {
        AgentEffort effort;
        bool limitedSettings;
        int expected;
    };
    for (Case testCase : {Case{AgentEffort::automatic, false, 4'096}, Case{AgentEffort::quick, false, 2'048},
                          Case{AgentEffort::ultra, false, 12'288}, Case{AgentEffort::ultra, true, 1'000}}) {
        // The server keeps requests across cases; without this the count of one below would fail
        // from the second case on.
        peer.server.clearRequests();
        auto client = peer.client(officialProfile("gpt-6-sol", testCase.limitedSettings ? limited : ModelSettings{}),
                                  std::nullopt);
        ChatRun run = runChat(
            *client, TessalChatInferenceRequest("gpt-6-sol", helloChat(),
                                                TessalChatInferenceConfiguration(std::nullopt, testCase.effort)));
        EXPECT_EQ(run.result, "ok");
        auto requests = peer.requestsTo("/v1/responses");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requestBody(requests[0])["max_output_tokens"], testCase.expected);
        // The client was built without a key, so no bearer value may be sent.
        EXPECT_EQ(requests[0].header("Authorization"), "");
    }
}

TEST(OpenAIResponsesClientTest, ReportsUsageForEveryRequestThatMayBeBilled) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    struct Case {
        int status;
        std::size_t events;
    };
    // A plain refusal such as 400, 401, 404 or 429 reports nothing. After 408 or a 5xx status the
    // server may already have done work, so one event marks the usage as interrupted rather than
    // leaving a gap.
    for (Case testCase :
         {Case{400, 0}, Case{401, 0}, Case{404, 0}, Case{429, 0}, Case{408, 1}, Case{500, 1}, Case{503, 1}}) {
        serveEventStream(peer.server, "{\"error\":{\"message\":\"no\"}}", testCase.status);
        auto client = peer.client();
        ChatRun run = runPlainChat(*client);
        EXPECT_EQ(run.status, testCase.status);
        auto events = peer.usage.events();
        EXPECT_EQ(events.size(), testCase.events) << testCase.status;
        // An error body holds no usage, so an event can only say that the figures are unavailable.
        if (!events.empty()) {
            EXPECT_EQ(events.back().observation.result.unavailableReason(), TessalOpenAIUsageUnavailable::interrupted);
        }
        // Events outlive the client of each case, so they are dropped before the next one is
        // counted.
        peer.usage.clear();
    }
    // Access refusals read as such.
    serveEventStream(peer.server, "", 401);
    EXPECT_EQ(runPlainChat(*peer.client()).failure,
              "The model server rejected access. Check the API key and permissions.");
}

TEST(OpenAIResponsesClientTest, StreamFailuresStillReportUsage) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    struct Case {
        const char* name;
        std::string body;
        std::string failure;
        bool measured;  // the usage of the stored response, else interrupted
    };
    // The prefix comes from the error type and the rest from the stream reader, so a change in
    // either shows up here.
    const std::string prefix = "Could not read the model server response. ";
    // A reply cut off by the output limit still carries real usage, here 50 input and 4,096 output
    // tokens, and that must be reported although the chat fails.
    Json incomplete = responseDocument(Json::array(), "gpt-6-luna", usageObject(50, 4'096), "incomplete");
    incomplete["incomplete_details"] = {{"reason", "max_output_tokens"}};
    const std::vector<Case> cases = {
        {"cut stream", sseDelta("Hel"), prefix + "The response stream ended before completion.", false},
        {"empty body", "", prefix + "The response stream ended before completion.", false},
        {"inconsistent final text",
         sseDelta("Hel") + sseCompleted(responseDocument(Json::array({textMessage("Help")}))),
         prefix + "The response stream did not finish with a consistent text answer.", true},
        {"final function call",
         sseCompleted(responseDocument(Json::array({functionCall("c", "read_file", Json::object())}))),
         prefix + "The response stream did not finish with a consistent text answer.", true},
        {"failed",
         sseEvent({{"type", "response.failed"},
                   {"response", responseDocument(Json::array(), "gpt-6-luna", usageObject(7, 0), "failed")}}),
         prefix + "The server reported a response error.", true},
        {"error event", sseEvent({{"type", "error"}, {"code", "server_error"}}),
         prefix + "The server reported a response error.", false},
        {"output limit", sseEvent({{"type", "response.incomplete"}, {"response", incomplete}}), "", true},
    };
    for (const Case& testCase : cases) {
        serveEventStream(peer.server, testCase.body);
        ChatRun run = runPlainChat(*peer.client());
        // An empty expectation does not mean success: the exact text is left open for that case,
        // while the check below still demands a failure.
        if (!testCase.failure.empty()) {
            EXPECT_EQ(run.failure, testCase.failure) << testCase.name;
        }
        EXPECT_NE(run.failure, "") << testCase.name;
        auto events = peer.usage.events();
        ASSERT_EQ(events.size(), 1u) << testCase.name;
        // Usage is measured when a final response document arrived, even if its text did not fit
        // the deltas (Help against Hel) or its status was failed. A stream that ends early or
        // sends a bare error event has no such document.
        EXPECT_EQ(events[0].observation.result.isMeasured(), testCase.measured) << testCase.name;
        peer.usage.clear();
    }
}

TEST(OpenAIResponsesClientTest, LinesUpToTheLimitAreRead) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    // A line that starts with a colon is a comment in an event stream and is skipped, so only its
    // length matters. The colon and 2,097,151 letters make 2,097,152 bytes, exactly the limit,
    // with the line break not counted.
    const std::string fullLine = ":" + std::string(2'097'152 - 1, 'k') + "\n";
    const std::string finish = sseCompleted(responseDocument(Json::array({textMessage("ok")})));
    serveEventStream(peer.server, fullLine + finish);
    EXPECT_EQ(runPlainChat(*peer.client()).result, "ok");
    serveEventStream(peer.server, ":k" + fullLine + finish);
    EXPECT_EQ(runPlainChat(*peer.client()).failure,
              "Could not read the model server response. The response stream is too large.");
}

TEST(OpenAIResponsesClientTest, StopsReadingAtCompletion) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    // Held by shared pointer because the handler runs on a server thread and may still use it
    // after the local names are gone.
    auto gate = std::make_shared<BoundedGate>();
    // Set from the server thread when the wait returns false, hence the atomic. True at the end
    // means the chat did not finish while the connection was held open.
    auto stalledFor = std::make_shared<std::atomic<bool>>(false);
    peer.server.respond([gate, stalledFor](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "text/event-stream", [gate, stalledFor](std::size_t, httplib::DataSink& sink) {
                // The broken data after the completed event is a trap: a client that parsed on
                // would fail with a reading error instead of returning Hello.
                std::string head = sseDelta("Hel") + sseDelta("lo") +
                                   sseCompleted(responseDocument(Json::array({textMessage("Hello")}))) +
                                   "data: {broken\n\n";
                sink.write(head.data(), head.size());
                // The answer is complete; the connection stays open until the test is done.
                if (!gate->wait()) *stalledFor = true;
                sink.done();
                return true;
            });
    });
    ChatRun run = runPlainChat(*peer.client());
    // Opened only after the chat has returned. A client that waited for the connection to close
    // would still be blocked in the line above until the gate gave up.
    gate->open();
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.result, "Hello");
    EXPECT_EQ(peer.usage.events().size(), 1u);
    peer.server.respond(nullptr);
    EXPECT_FALSE(*stalledFor);
}

TEST(OpenAIResponsesClientTest, CancellationMidStreamReportsOneEvent) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    auto gate = std::make_shared<BoundedGate>();
    // Sends one delta and then holds the stream open, so the chat can neither complete nor see the
    // stream end before the cancellation takes effect.
    peer.server.respond([gate](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [gate](std::size_t, httplib::DataSink& sink) {
            std::string head = sseDelta("Hel");
            sink.write(head.data(), head.size());
            gate->wait();
            sink.done();
            return true;
        });
    });
    auto client = peer.client();
    std::stop_source stop;
    ChatRun run;
    // The chat call has no parameter for a stop token; it finds the token made current for the
    // duration of this block.
    task::withStopToken(stop.get_token(), [&] {
        try {
            client->chat(
                TessalChatInferenceRequest("gpt-6-luna", helloChat(),
                                           TessalChatInferenceConfiguration(std::nullopt, AgentEffort::automatic)),
                [&](std::string_view token) {
                    run.tokens.emplace_back(token);
                    // Requesting the stop inside the callback fixes the moment: the first token
                    // has been delivered and no later one may follow.
                    stop.request_stop();
                });
        } catch (const CancellationError&) {
            run.failure = "cancelled";
        } catch (const std::exception& error) {
            // Any other error keeps its own text, so the comparison below shows what came instead
            // of the cancellation.
            run.failure = error.what();
        }
    });
    // Releases the handler, which is still waiting on the server side.
    gate->open();
    EXPECT_EQ(run.failure, "cancelled");
    EXPECT_EQ(run.tokens, (std::vector<std::string>{"Hel"}));
    auto events = peer.usage.events();
    ASSERT_EQ(events.size(), 1u);
    // The request had started and no final document arrived, so the single event carries no token
    // counts.
    EXPECT_EQ(events[0].observation.result.unavailableReason(), TessalOpenAIUsageUnavailable::interrupted);
}

TEST(OpenAIResponsesClientTest, ScriptedUsagePricesExactly) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    struct Case {
        std::int64_t input;
        const char* tier;
        const char* cost;  // empty: no cost
    };
    // gpt-6-luna: 0.1 per million input, 0.5 output; above 272,000 input tokens the input
    // costs twice and the output one and a half times as much.
    const Case cases[] = {
        {272'000, "default", "0.0277"},
        {272'001, "default", "0.0551502"},
        {272'000, "flex", "0.01385"},
        {272'000, "ultrafast", ""},
    };
    // Traces usage from the wire to a price. 272,000 x 0.1 + 1,000 x 0.5 = 27,700 per million is
    // 0.0277, and flex halves it to 0.01385. One token more doubles the input to 54,400.2 and
    // raises the output to 750, which gives 0.0551502.
    for (const Case& testCase : cases) {
        Json document =
            responseDocument(Json::array({textMessage("ok")}), "gpt-6-luna", usageObject(testCase.input, 1'000));
        // The tier comes from the reply, not from the request: the client is the same in all
        // cases, and only this field makes flex cheaper.
        document["service_tier"] = testCase.tier;
        serveEventStream(peer.server, sseCompleted(document));
        EXPECT_EQ(runPlainChat(*peer.client()).result, "ok");
        auto events = peer.usage.events();
        ASSERT_EQ(events.size(), 1u);
        auto cost = TessalOpenAICostEstimator::cost(events[0].observation);
        // Compares the first character, since comparing the pointer with a literal would not test
        // the text. Ultrafast has no price for gpt-6-luna, so there is usage but no cost.
        if (*testCase.cost == '\0') {
            EXPECT_FALSE(cost.has_value()) << testCase.tier;
        } else {
            ASSERT_TRUE(cost.has_value()) << testCase.input;
            EXPECT_EQ(*cost, *Decimal::parse(testCase.cost)) << testCase.input << " " << testCase.tier;
        }
        peer.usage.clear();
    }
}

}  // namespace
}  // namespace tessal
