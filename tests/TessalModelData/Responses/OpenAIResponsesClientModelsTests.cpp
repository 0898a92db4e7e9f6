#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalModelData/Responses/ResponsesTestPeer.h"

namespace tessal {
namespace {

using namespace test::responses;

const char* listedModels = R"({"object":"list","data":[
    {"id":"gpt-6-sol","capabilities":["tools","vision"]},
    {"id":"gpt-6-luna","capabilities":["vision","completion"]},
    {"id":"gpt-6.1-terra","capabilities":["completion"]}]})";

// The stand-in's model list, probes that pass, and chats that answer "Hi".
struct ListingScript {
    int listStatus = 200;
    std::string list = listedModels;
};

void serveListing(Peer& peer, std::shared_ptr<ListingScript> script) {
    peer.server.respond([script](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/v1/models") {
            response.status = script->listStatus;
            response.set_content(script->list, "application/json");
        } else if (request.path == "/v1/responses") {
            Json body = json::parse(request.body);
            if (isProbe(body)) {
                Json call = functionCall("call_probe", "tessal_check_tools", {{"nonce", probeNonce(body)}});
                response.set_content(json::writeCompact(responseDocument(Json::array({call}))), "application/json");
            } else {
                response.set_content(sseDelta("Hi") + sseCompleted(responseDocument(Json::array({textMessage("Hi")}))),
                                     "text/event-stream");
            }
        } else {
            response.status = 404;
        }
    });
}

std::vector<std::string> listedNames(const std::vector<LocalModel>& models) {
    std::vector<std::string> names;
    for (const LocalModel& model : models) names.push_back(model.name);
    return names;
}

TessalChatInferenceRequest chatWithImage(const std::string& model) {
    TessalImageAttachment image(Uuid::random(), "a.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8) + "tiny");
    return TessalChatInferenceRequest(model, {ChatMessage::make("user", "What is this?", {image})},
                                      TessalChatInferenceConfiguration(std::nullopt, AgentEffort::automatic));
}

TEST(OpenAIResponsesModelsTest, ListsThroughChatCompletionsWithoutUsage) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    auto script = std::make_shared<ListingScript>();
    serveListing(peer, script);
    auto client = peer.client();

    auto models = client->models();
    EXPECT_EQ(listedNames(models), (std::vector<std::string>{"gpt-6-luna", "gpt-6-sol", "gpt-6.1-terra"}));
    EXPECT_EQ(models[0].capabilities, (std::vector<std::string>{"vision", "completion"}));
    auto requests = peer.requestsTo("/v1/models");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test");

    // The list's own errors pass unchanged.
    struct Case {
        int status;
        ModelProviderError::Kind kind;
    };
    for (Case testCase :
         {Case{404, ModelProviderError::Kind::modelListUnavailable}, Case{500, ModelProviderError::Kind::http}}) {
        script->listStatus = testCase.status;
        try {
            client->models();
            ADD_FAILURE() << "a list with status " << testCase.status << " was accepted";
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.kind(), testCase.kind) << testCase.status;
        }
    }
    EXPECT_TRUE(peer.requestsTo("/v1/responses").empty());
    EXPECT_TRUE(peer.usage.events().empty());
}

TEST(OpenAIResponsesModelsTest, DevelopmentModelJoinsListedCapabilitiesWithTools) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    serveListing(peer, std::make_shared<ListingScript>());
    auto client = peer.client();

    // Automatic selection takes the first listed model.
    LocalModel chosen = client->developmentModel("", true, AgentEffort::automatic);
    EXPECT_EQ(chosen.name, "gpt-6-luna");
    EXPECT_EQ(chosen.capabilities, (std::vector<std::string>{"completion", "tools", "vision"}));

    LocalModel withTools = client->developmentModel("gpt-6-sol", false, AgentEffort::automatic);
    EXPECT_EQ(withTools.capabilities, (std::vector<std::string>{"tools", "vision"}));

    LocalModel unlisted = client->developmentModel("gpt-6-astra", false, AgentEffort::automatic);
    EXPECT_EQ(unlisted.size, 0);
    EXPECT_EQ(unlisted.capabilities, (std::vector<std::string>{"tools"}));

    // Only the three probes are reported; the three lists are not.
    EXPECT_EQ(peer.requestsTo("/v1/models").size(), 3u);
    EXPECT_EQ(peer.requestsTo("/v1/responses").size(), 3u);
    EXPECT_EQ(peer.usage.events().size(), 3u);
}

TEST(OpenAIResponsesModelsTest, ImagesNeedAListedVisionCapability) {
    Peer peer;
    ASSERT_TRUE(peer.server.isRunning()) << peer.server.problem();
    serveListing(peer, std::make_shared<ListingScript>());
    auto client = peer.client();
    client->models();
    peer.usage.clear();

    try {
        client->chat(chatWithImage("gpt-6.1-terra"), [](std::string_view) {});
        ADD_FAILURE() << "an image went to a model without vision";
    } catch (const TessalImageAttachmentError& error) {
        EXPECT_EQ(error.kind(), TessalImageAttachmentError::Kind::visionUnsupported);
        EXPECT_EQ(error.message(),
                  "This model does not advertise image understanding. Choose a model with vision support.");
    }
    EXPECT_TRUE(peer.requestsTo("/v1/responses").empty());
    EXPECT_TRUE(peer.usage.events().empty());

    // A listed vision model and a model the list does not name are both sent.
    for (const char* model : {"gpt-6-luna", "gpt-6-astra"}) {
        EXPECT_EQ(client->chat(chatWithImage(model), [](std::string_view) {}), "Hi") << model;
    }
    EXPECT_EQ(peer.requestsTo("/v1/responses").size(), 2u);
    EXPECT_EQ(peer.usage.events().size(), 2u);
}

}  // namespace
}  // namespace tessal
