#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Error.h"
#include "TessalModelData/Responses/ResponsesTestPeer.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesTokenCounter.h"

namespace tessal {
namespace {

using namespace test::responses;

// How the stand-in answers each kind of request of a development run.
struct DevelopmentScript {
    // The probe's answer from its nonce.
    std::function<Json(const std::string& nonce)> probe = [](const std::string& nonce) {
        // The nonce is new for each probe, so a fixed reply could not pass; the default echoes it
        // back in a single call, which is what verifies the model.
        return responseDocument(Json::array({functionCall("call_probe", "tessal_check_tools", {{"nonce", nonce}})}));
    };
    // Applies to the probe alone; step and count replies keep status 200.
    int probeStatus = 200;
    // The step's answer from its request body.
    std::function<std::string(const Json& body)> step = [](const Json&) {
        return json::writeCompact(responseDocument(Json::array({textMessage("All done.")})));
    };
    std::function<std::string()> count = [] { return R"({"object":"response.input_tokens","input_tokens":5000})"; };
};

// The handler shares the script instead of copying it, so a test can replace an answer after this
// call and the next request uses the new one. Change it only between client calls, as nothing here
// guards against a request in progress.
void serveDevelopment(Peer& peer, std::shared_ptr<DevelopmentScript> script) {
    peer.server.respond([script](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/v1/responses/input_tokens") {
            response.set_content(script->count(), "application/json");
        } else if (request.path == "/v1/responses") {
            Json body = json::parse(request.body);
            // Probe and step go to the same path, so only the body tells them apart.
            if (isProbe(body)) {
                response.status = script->probeStatus;
                response.set_content(json::writeCompact(script->probe(probeNonce(body))), "application/json");
            } else {
                response.set_content(script->step(body), "application/json");
            }
        } else {
            // An unexpected path fails visibly instead of receiving an answer meant for something
            // else.
            response.status = 404;
        }
    });
}

struct StepRun {
    std::optional<DevelopmentMessage> message;
    std::string failure;  // empty on success
};

// Runs one step and keeps either its message or the error text. Catching the base error covers
// provider, agent and budget failures alike. The message is set only on success, so callers check
// the failure before they dereference it.
StepRun runStep(TessalOpenAIResponsesClient& client, const std::vector<DevelopmentMessage>& messages,
                DevelopmentMode mode = DevelopmentMode::agent, const std::string& model = "gpt-6-luna") {
    StepRun run;
    try {
        run.message = client.developmentStep(model, messages, AgentEffort::balanced, mode).message;
    } catch (const Error& error) {
        run.failure = error.message();
    }
    return run;
}

std::vector<DevelopmentMessage> askOnce() { return {DevelopmentMessage("user", "Tidy the README.")}; }

TEST(OpenAIResponsesDevelopmentTest, ProbesOncePerModelThenSteps) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    serveDevelopment(peer, std::make_shared<DevelopmentScript>());
    auto client = peer.client();
    StepRun first = runStep(*client, askOnce());
    ASSERT_EQ(first.failure, "");
    EXPECT_EQ(first.message->content, "All done.");
    ASSERT_TRUE(first.message->continuation.has_value());
    // The continuation is tagged with its source. It holds what a later step needs to replay this
    // turn to the same model.
    EXPECT_EQ(first.message->continuation->source, "openai.responses.v1");

    auto requests = peer.requestsTo("/v1/responses");
    // The first step costs two requests, first the probe and then the step.
    ASSERT_EQ(requests.size(), 2u);
    Json probe = requestBody(requests[0]);
    // The probe forces the one tool, because it asks whether the model can call tools at all and
    // not whether it would choose to.
    EXPECT_EQ(probe["tool_choice"], (Json{{"type", "function"}, {"name", "tessal_check_tools"}}));
    // The step runs at balanced effort, but the probe has its own low effort and a small output
    // limit.
    EXPECT_EQ(probe["reasoning"], (Json{{"effort", "low"}}));
    EXPECT_EQ(probe["max_output_tokens"], 2'048);
    EXPECT_EQ(probe["stream"], false);
    ASSERT_EQ(probe["tools"].size(), 1u);
    EXPECT_EQ(probe["tools"][0]["parameters"]["required"], Json::array({"nonce"}));
    // The nonce cannot be known beforehand, so the expected prompt is built from the one found in
    // the request itself.
    EXPECT_EQ(probe["input"][0]["content"],
              "Call tessal_check_tools with nonce " + probeNonce(probe) + ". This is a capability check only.");
    EXPECT_TRUE(Uuid::parse(probeNonce(probe)).has_value());
    Json step = requestBody(requests[1]);
    // The step leaves the choice between text and tools to the model, so no tool choice is sent.
    EXPECT_FALSE(step.contains("reasoning"));
    EXPECT_FALSE(step.contains("tool_choice"));
    EXPECT_EQ(step["max_output_tokens"], 4'096);
    EXPECT_GT(step["tools"].size(), 5u);

    // The model is remembered: the next step sends one request.
    EXPECT_EQ(runStep(*client, askOnce()).failure, "");
    EXPECT_EQ(peer.requestsTo("/v1/responses").size(), 3u);
    // The probe is a real request and reports usage like a step: one probe and two steps make
    // three events.
    EXPECT_EQ(peer.usage.events().size(), 3u);

    // A verified model with an empty transcript fails before anything is sent.
    EXPECT_EQ(runStep(*client, {}).failure,
              "This tool exchange exceeds the local context budget. Narrow the requested change.");
    EXPECT_EQ(peer.requestsTo("/v1/responses").size(), 3u);
}

TEST(OpenAIResponsesDevelopmentTest, ProbeFailuresAreNotRemembered) {
    const std::string unsupported =
        "Native tool calling could not be verified for this model. Use Chat, or choose a model that supports tools.";
    struct Case {
        const char* name;
        std::function<Json(const std::string&)> probe;
        int status;
        std::string failure;
        // Usage events for one probe; the test runs two.
        std::size_t events;
    };
    // Verification is strict: exactly one call, no further argument, and the nonce unchanged, so
    // even a trailing space fails. A refusal or an HTTP error keeps its own message instead of
    // being reported as missing tool support.
    const std::vector<Case> cases = {
        {"two calls",
         [](const std::string& nonce) {
             return responseDocument(Json::array({functionCall("a", "tessal_check_tools", {{"nonce", nonce}}),
                                                  functionCall("b", "tessal_check_tools", {{"nonce", nonce}})}));
         },
         200, unsupported, 1},
        {"extra argument",
         [](const std::string& nonce) {
             return responseDocument(
                 Json::array({functionCall("a", "tessal_check_tools", {{"nonce", nonce}, {"x", 1}})}));
         },
         200, unsupported, 1},
        {"another nonce",
         [](const std::string& nonce) {
             return responseDocument(Json::array({functionCall("a", "tessal_check_tools", {{"nonce", nonce + " "}})}));
         },
         200, unsupported, 1},
        {"text only", [](const std::string&) { return responseDocument(Json::array({textMessage("I can't.")})); }, 200,
         unsupported, 1},
        {"refusal",
         [](const std::string&) {
             return responseDocument(
                 Json::array({Json{{"type", "message"},
                                   {"role", "assistant"},
                                   {"content", Json::array({Json{{"type", "refusal"}, {"refusal", "No."}}})}}}));
         },
         200, "Could not read the model server response. The model declined this request.", 1},
        {"bad request", [](const std::string&) { return Json::object(); }, 400,
         "The model server returned HTTP 400. Check the connection and supported API.", 0},
    };
    for (const Case& testCase : cases) {
        // A new peer for each case, so the counts below start at zero.
        Peer peer;
        ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
        auto script = std::make_shared<DevelopmentScript>();
        script->probe = testCase.probe;
        script->probeStatus = testCase.status;
        serveDevelopment(peer, script);
        auto client = peer.client();
        EXPECT_EQ(runStep(*client, askOnce()).failure, testCase.failure) << testCase.name;
        // The same client asks again. Had the failure been remembered, this call would send
        // nothing and the count would stay at one.
        EXPECT_EQ(runStep(*client, askOnce()).failure, testCase.failure) << testCase.name;
        // Both steps probed; no step request was sent.
        EXPECT_EQ(peer.requestsTo("/v1/responses").size(), 2u) << testCase.name;
        // A reply with status 200 reports its usage even when it fails the check, which gives two
        // events. Status 400 reports none.
        EXPECT_EQ(peer.usage.events().size(), 2 * testCase.events) << testCase.name;
    }
}

TEST(OpenAIResponsesDevelopmentTest, ProbeOutputFollowsTheSettings) {
    struct Case {
        std::int64_t maxOutput;
        std::string outcome;  // the probe's max_output_tokens, or the failure
    };
    // A generous setting of 4,096 is capped at the 2,048 the probe uses, and 1,000 is taken as it
    // is. With 400 the probe is refused before anything is sent.
    for (const Case& testCase :
         {Case{4'096, "2048"}, Case{1'000, "1000"},
          Case{400, "This tool exchange exceeds the local context budget. Narrow the requested change."}}) {
        Peer peer;
        ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
        serveDevelopment(peer, std::make_shared<DevelopmentScript>());
        ModelSettings settings;
        settings.maxOutputTokens = testCase.maxOutput;
        auto client = peer.client(officialProfile("gpt-6-sol", settings));
        std::string outcome;
        try {
            // Choosing a model runs the probe by itself, without a step, so the first recorded
            // request is the probe.
            client->developmentModel("gpt-6-sol", false, AgentEffort::deep);
            // Written as text so that a number and a failure message fit the same field: 2048
            // becomes the string 2048.
            outcome = json::writeCompact(requestBody(peer.requestsTo("/v1/responses").at(0))["max_output_tokens"]);
        } catch (const Error& error) {
            outcome = error.message();
            EXPECT_TRUE(peer.requestsTo("/v1/responses").empty());
        }
        EXPECT_EQ(outcome, testCase.outcome) << testCase.maxOutput;
    }
}

TEST(OpenAIResponsesDevelopmentTest, ChoosesTheDevelopmentModel) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    serveDevelopment(peer, std::make_shared<DevelopmentScript>());
    auto client = peer.client();
    // Without a model list the given model is used as it is.
    LocalModel model = client->developmentModel("gpt-6-luna", true, AgentEffort::automatic);
    EXPECT_EQ(model.name, "gpt-6-luna");
    EXPECT_EQ(model.size, 0);
    EXPECT_EQ(model.capabilities, (std::vector<std::string>{"tools"}));
    try {
        // An empty name is refused before the probe, which is why the request count below stays at
        // one.
        client->developmentModel("", false, AgentEffort::automatic);
        ADD_FAILURE() << "an empty model was chosen";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidModel);
    }
    EXPECT_EQ(peer.requestsTo("/v1/responses").size(), 1u);

    struct Case {
        const char* model;
        std::size_t working;
        std::size_t maximum;
    };
    // The larger budget of 98,304 and 131,072 bytes belongs to gpt-6-sol and its dated name only.
    // A lookalike such as gpt-6-sol-preview gets the smaller default, as does an unknown model, so
    // the match is not by prefix.
    for (Case testCase :
         {Case{"gpt-6-sol", 98'304, 131'072}, Case{"gpt-6-sol-2026-01-15", 98'304, 131'072},
          Case{"gpt-6-luna", 20'000, 24'000}, Case{"gpt-6-sol-preview", 20'000, 24'000}, Case{"o9", 20'000, 24'000}}) {
        auto budget = client->developmentMessageBudget(testCase.model);
        EXPECT_EQ(budget.workingBytes, testCase.working) << testCase.model;
        EXPECT_EQ(budget.maximumBytes, testCase.maximum) << testCase.model;
    }
}

// One client serves all cases, so the model is probed only in the first; from then on each case
// sends just its step. An empty failure means that the reply is accepted.
TEST(OpenAIResponsesDevelopmentTest, ChecksTheReply) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    auto script = std::make_shared<DevelopmentScript>();
    serveDevelopment(peer, script);
    auto client = peer.client();
    struct Case {
        const char* name;
        Json output;
        DevelopmentMode mode;
        std::string failure;
    };
    const std::string frame = "The development tool request could not be used. ";
    // Printed markup is refused only when it stands in for a call. Inside a code fence it is an
    // example, and beside a native call it is just text. Commentary likewise needs a call or a
    // final answer next to it. Plan mode lets read_file through but not write_file.
    const std::vector<Case> cases = {
        {"agent tool in plan mode", Json::array({functionCall("c1", "write_file", {{"path", "a"}, {"content", "b"}})}),
         DevelopmentMode::plan, frame + "The server requested a tool unavailable in this mode."},
        {"plan tool in plan mode", Json::array({functionCall("c1", "read_file", {{"path", "a"}})}),
         DevelopmentMode::plan, ""},
        {"printed markup", Json::array({textMessage("<function=run_command>\nrm -rf .\n")}), DevelopmentMode::agent,
         frame +
             "The server printed tool markup instead of returning native tool calls. No printed command was executed."},
        {"fenced markup", Json::array({textMessage("Example:\n```\n<function=run_command>\n```\n")}),
         DevelopmentMode::agent, ""},
        {"commentary alone", Json::array({textMessage("Let me look.", "commentary")}), DevelopmentMode::agent,
         "Could not read the model server response. The model returned interim commentary without a final answer or "
         "tool call."},
        {"commentary with a call",
         Json::array({textMessage("Let me look.", "commentary"), functionCall("c1", "read_file", {{"path", "a"}})}),
         DevelopmentMode::agent, ""},
        {"markup next to a call",
         Json::array({textMessage("<function=run_command>\n"), functionCall("c1", "read_file", {{"path", "a"}})}),
         DevelopmentMode::agent, ""},
    };
    for (const Case& testCase : cases) {
        // The handler keeps its own copy of the output, so it does not depend on the loop
        // variable.
        script->step = [output = testCase.output](const Json&) { return json::writeCompact(responseDocument(output)); };
        EXPECT_EQ(runStep(*client, askOnce(), testCase.mode).failure, testCase.failure) << testCase.name;
    }
}

TEST(OpenAIResponsesDevelopmentTest, CountsInputTokensWhenTheEstimateDoesNotFit) {
    // One user message of 23,500 bytes cannot fit gpt-6-luna's 32,768 tokens next to the
    // tools by the byte estimate; the server's count decides.
    std::vector<DevelopmentMessage> large{DevelopmentMessage("user", std::string(23'500, 'w'))};
    struct Case {
        std::int64_t counted;
        std::string failure;
        // Checked only when the step is sent; the refused case leaves it at 0.
        int maxOutput;
    };
    // Of the 32,768 tokens a count of 5,000 leaves 27,768, enough for the full 4,096 of output. A
    // count of 28,000 leaves 4,768, which the client treats as too little, so the step is not
    // sent.
    for (const Case& testCase :
         {Case{5'000, "", 4'096},
          Case{28'000, "This tool exchange exceeds the local context budget. Narrow the requested change.", 0}}) {
        Peer peer;
        ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
        auto script = std::make_shared<DevelopmentScript>();
        script->count = [counted = testCase.counted] {
            return json::writeCompact(Json{{"object", "response.input_tokens"}, {"input_tokens", counted}});
        };
        serveDevelopment(peer, script);
        auto client = peer.client();
        // Probes in advance. Clearing the requests and events afterwards leaves only the count and
        // the step to be checked.
        client->developmentModel("gpt-6-luna", false, AgentEffort::automatic);
        peer.server.clearRequests();
        peer.usage.clear();

        EXPECT_EQ(runStep(*client, large).failure, testCase.failure) << testCase.counted;
        auto counts = peer.requestsTo("/v1/responses/input_tokens");
        ASSERT_EQ(counts.size(), 1u);
        Json countBody = requestBody(counts[0]);
        EXPECT_EQ(countBody["model"], "gpt-6-luna");
        // The count has to describe the same input and tools as the step, or its result would not
        // apply to it.
        EXPECT_EQ(countBody["input"][0]["content"], std::string(23'500, 'w'));
        EXPECT_TRUE(countBody.contains("tools"));
        // These fields steer the generation of a reply and have no place in a request that only
        // counts.
        for (const char* absent : {"stream", "store", "include", "service_tier", "max_output_tokens"}) {
            EXPECT_FALSE(countBody.contains(absent)) << absent;
        }
        EXPECT_EQ(counts[0].header("Authorization"), "Bearer sk-test");
        auto steps = peer.requestsTo("/v1/responses");
        if (testCase.failure.empty()) {
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(requestBody(steps[0])["max_output_tokens"], testCase.maxOutput);
        } else {
            EXPECT_TRUE(steps.empty());
        }
        // The count itself is never reported as usage.
        EXPECT_EQ(peer.usage.events().size(), steps.size());
    }
}

TEST(OpenAIResponsesDevelopmentTest, ReplaysKeptReasoningInTheNextStep) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    auto script = std::make_shared<DevelopmentScript>();
    // A reply with a reasoning item before its tool call. The encrypted content is opaque to the
    // client, which must hand it back unchanged.
    script->step = [](const Json&) {
        return json::writeCompact(responseDocument(Json::array(
            {reasoning("rs_1", "gAAAA-opaque"), functionCall("call_1", "read_file", {{"path", "README.md"}})})));
    };
    serveDevelopment(peer, script);
    auto client = peer.client();
    StepRun first = runStep(*client, askOnce());
    ASSERT_EQ(first.failure, "");
    ASSERT_TRUE(first.message->toolCalls.has_value());

    script->step = [](const Json&) {
        return json::writeCompact(responseDocument(Json::array({textMessage("Tidied.")})));
    };
    std::vector<DevelopmentMessage> transcript = askOnce();
    // The whole message goes back into the transcript, continuation included; copying only its
    // text and calls would lose the reasoning.
    transcript.push_back(*first.message);
    // The tool result names call_1, the identifier from the reply above, which pairs the output
    // with its call.
    transcript.emplace_back("tool", "# Title", std::nullopt, std::string("read_file"), std::string("call_1"));
    StepRun second = runStep(*client, transcript);
    ASSERT_EQ(second.failure, "");
    EXPECT_EQ(second.message->content, "Tidied.");

    Json input = requestBody(peer.requestsTo("/v1/responses").back())["input"];
    // Four items in order: the user message, the reasoning, the call and its output. The reasoning
    // has to stay directly before the call it led to.
    ASSERT_EQ(input.size(), 4u);
    EXPECT_EQ(input[1]["type"], "reasoning");
    EXPECT_EQ(input[1]["encrypted_content"], "gAAAA-opaque");
    EXPECT_EQ(input[2]["type"], "function_call");
    // The item keeps the identifier given by the server, separate from the call identifier that
    // links it to the output.
    EXPECT_EQ(input[2]["id"], "fc_call_1");
    EXPECT_EQ(input[3], (Json{{"call_id", "call_1"}, {"output", "# Title"}, {"type", "function_call_output"}}));

    // Another model continues the same transcript as plain calls.
    runStep(*client, transcript, DevelopmentMode::agent, "gpt-6-sol");
    Json plain = requestBody(peer.requestsTo("/v1/responses").back())["input"];
    // Reasoning belongs to the model that produced it and is dropped for another. Three items
    // remain, and the call loses its server identifier because it is rebuilt from the transcript.
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[1]["type"], "function_call");
    EXPECT_FALSE(plain[1].contains("id"));
}

TEST(OpenAIResponsesDevelopmentTest, NonStreamedBodiesAreBoundedAndReported) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    auto script = std::make_shared<DevelopmentScript>();
    serveDevelopment(peer, script);
    auto client = peer.client();
    // Verifies the model first, so that each case below sends one request and reports one event.
    client->developmentModel("gpt-6-luna", false, AgentEffort::automatic);
    const std::string document = json::writeCompact(responseDocument(Json::array({textMessage("ok")})));
    // Spaces after a JSON document are valid, so the padding brings the body to exactly 2,097,152
    // bytes without changing its meaning.
    const std::string padded = document + std::string(2'097'152 - document.size(), ' ');
    struct Case {
        const char* name;
        std::string body;
        std::string failure;
        bool measured;
    };
    const std::string prefix = "Could not read the model server response. ";
    // Usage is read separately from the answer: a body that is no valid response document but has
    // a usage object still counts as measured. A body over the limit or one that is not JSON
    // reports an event without figures.
    const std::vector<Case> cases = {
        {"exactly the limit", padded, "", true},
        {"one byte more", padded + " ", prefix + "The response is too large.", false},
        {"malformed item",
         json::writeCompact(responseDocument(Json::array({Json{{"type", "message"}, {"role", "assistant"}}}))),
         prefix + "The server returned an invalid response item.", true},
        {"not a document", R"({"usage":{"input_tokens":3,"output_tokens":1}})", prefix + "Malformed JSON.", true},
        {"not JSON", "<html>", prefix + "Malformed JSON.", false},
    };
    for (const Case& testCase : cases) {
        // Cleared at the start of the loop, which also removes the event of the probe above.
        peer.usage.clear();
        script->step = [body = testCase.body](const Json&) { return body; };
        EXPECT_EQ(runStep(*client, askOnce()).failure, testCase.failure) << testCase.name;
        auto events = peer.usage.events();
        ASSERT_EQ(events.size(), 1u) << testCase.name;
        EXPECT_EQ(events[0].observation.result.isMeasured(), testCase.measured) << testCase.name;
        // The event names the requested model even when the body holds no model, as with the HTML
        // reply.
        EXPECT_EQ(events[0].observation.model, "gpt-6-luna");
    }
}

// Uses the counter on its own, without a client or a probe, so each case is a single request and
// its outcome.
TEST(OpenAIResponsesTokenCounterTest, ReadsASmallBoundedCount) {
    test::LoopbackHttpsServer server({"api.openai.com"});
    ASSERT_TRUE(server.isRunning()) << server.problem();
    auto session = std::make_shared<HttpClient>(server.configuration());
    TessalOpenAIResponsesTokenCounter counter{session, HttpRequest{"POST",
                                                                   "https://api.openai.com/v1/responses/input_tokens",
                                                                   {{"Content-Type", "application/json"}},
                                                                   "{}",
                                                                   std::nullopt}};
    const std::string invalid =
        "Could not read the model server response. The server returned an invalid input token count.";
    const std::string exact = R"({"object":"response.input_tokens","input_tokens":7})";
    struct Case {
        std::string body;
        int status;
        std::string outcome;
    };
    // Counts from 0 are possible but -1 is refused, and 25,165,824 is the largest one accepted. A
    // wrong object name or range gives the invalid count message, while a missing field or a count
    // sent as text is a decoding error. The body may have 4,096 bytes, trailing spaces included.
    // With status 429 the HTTP error is reported although the body is far larger, so the status
    // takes precedence over the size.
    const std::vector<Case> cases = {
        {R"({"object":"response.input_tokens","input_tokens":1234,"extra":true})", 200, "1234"},
        {R"({"object":"response.input_tokens","input_tokens":25165824})", 200, "25165824"},
        {R"({"object":"response.input_tokens","input_tokens":25165825})", 200, invalid},
        {R"({"object":"response.input_tokens","input_tokens":-1})", 200, invalid},
        {R"({"object":"response","input_tokens":10})", 200, invalid},
        {R"({"input_tokens":10})", 200, "decoding"},
        {R"({"object":"response.input_tokens","input_tokens":"10"})", 200, "decoding"},
        {exact + std::string(4'096 - exact.size(), ' '), 200, "7"},
        {exact + std::string(4'097 - exact.size(), ' '), 200,
         "Could not read the model server response. The input token count response is too large."},
        {std::string(100'000, 'x'), 429, "The model server returned HTTP 429. Check the connection and supported API."},
    };
    for (const Case& testCase : cases) {
        // Captures the case by reference, which holds because each count finishes within its own
        // round of the loop.
        server.respond([&testCase](const httplib::Request&, httplib::Response& response) {
            response.status = testCase.status;
            response.set_content(testCase.body, "application/json");
        });
        std::string outcome;
        try {
            outcome = std::to_string(counter.count());
        } catch (const DecodingError&) {
            // Reduced to one word, since only the kind of this error matters here and not its
            // text.
            outcome = "decoding";
        } catch (const Error& error) {
            outcome = error.message();
        }
        // Prints at most 80 characters of the body, as one case holds 100,000.
        EXPECT_EQ(outcome, testCase.outcome) << testCase.body.substr(0, 80);
    }
    // The server is declared before the cases and so outlives them. Removing the handler here
    // ensures that it does not keep a reference to a destroyed case.
    server.respond(nullptr);
}

}  // namespace
}  // namespace tessal
