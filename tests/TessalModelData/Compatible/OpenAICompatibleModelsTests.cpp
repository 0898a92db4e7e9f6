/*
 * Checks how OpenAICompatibleClient validates its connection, decides on usage reporting, and
 * fetches and interprets the model list. Tests that need traffic script one answer on a local
 * peer, call models() and compare the result or the exact error. The client keeps what the latest
 * list said, and validateImageSupport judges by it, so the order of those calls matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Compatible/CloudScriptedPeer.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"

namespace tessal {
namespace {

// Returns a valid profile; a test that needs a bad one changes a field of its copy.
ModelConnectionProfile compatibleConnection(const std::string& endpoint, const std::string& model = "model-a") {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Server";
    profile.kind = ModelProviderKind::openAICompatible;
    profile.endpoint = endpoint;
    profile.selectedModel = model;
    return profile;
}

// Gives the same answer on any path until it is called again. Status and body are captured by
// value because the handler runs after this function has returned.
void answerModels(test::CloudScriptedPeer& peer, int status, std::string body) {
    peer.respond([status, body](const test::CloudRecordedRequest&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/json");
    });
}

// Keeps the order of the models, so comparing names also checks the sorting.
std::vector<std::string> names(const std::vector<LocalModel>& models) {
    std::vector<std::string> result;
    for (const auto& model : models) result.push_back(model.name);
    return result;
}

TEST(OpenAICompatibleClientTest, ConstructionValidatesKindEndpointAndKey) {
    auto anthropic = compatibleConnection("https://api.example.com/v1");
    anthropic.kind = ModelProviderKind::anthropic;
    EXPECT_THROW(OpenAICompatibleClient(anthropic, std::nullopt), ModelProviderError);
    // Plain HTTP is refused for a remote host, while the tests below use it with a loopback
    // address.
    EXPECT_THROW(OpenAICompatibleClient(compatibleConnection("http://example.com/v1"), std::nullopt),
                 ModelProviderError);
    // A line break inside the key would split the Authorization header it is sent in.
    EXPECT_THROW(OpenAICompatibleClient(compatibleConnection("https://api.example.com/v1"), std::string("bad\nkey")),
                 ModelProviderError);

    // A key of blanks does not throw. The endpoint is normalised: the host becomes lower case and
    // the trailing slash goes.
    OpenAICompatibleClient client(compatibleConnection("https://API.example.com/v1/"), std::string("  "));
    EXPECT_EQ(client.endpoint(), "https://api.example.com/v1");
}

TEST(OpenAICompatibleClientTest, UsageIsReportedOnlyForTheOfficialEndpoint) {
    // The handler does nothing, as only its presence counts here.
    auto handler = [](const TessalOpenAIUsageEvent&) {};
    struct Case {
        std::string endpoint;
        bool reports;
    };
    // Spelling out port 443 or adding a trailing slash still means the official endpoint, 443
    // being the HTTPS default. Another path, port or host does not.
    std::vector<Case> cases{{"https://api.openai.com/v1", true},       {"https://api.openai.com:443/v1", true},
                            {"https://api.openai.com/v1/", true},      {"https://api.openai.com/v2", false},
                            {"https://api.openai.com:8443/v1", false}, {"https://api.deepseek.com/v1", false},
                            {"http://127.0.0.1:9/v1", false}};
    for (const auto& item : cases) {
        OpenAICompatibleClient client(compatibleConnection(item.endpoint), std::nullopt, handler);
        EXPECT_EQ(client.reportsUsage(), item.reports) << item.endpoint;
    }
    // The right endpoint is not enough: without a handler there is nobody to report to.
    OpenAICompatibleClient withoutHandler(compatibleConnection("https://api.openai.com/v1"), std::nullopt);
    EXPECT_FALSE(withoutHandler.reportsUsage());
}

TEST(OpenAICompatibleClientTest, ModelListIsFilteredDeduplicatedAndSortedLikeFileNames) {
    test::CloudScriptedPeer peer;
    // Covers each filter: ids that are empty, contain a space or have 513 characters are dropped,
    // while 512 characters are still accepted. "gpt-2" appears twice with different details.
    answerModels(peer, 200,
                 R"({"object":"list","data":[
        {"id":"gpt-10"},{"id":"gpt-2","capabilities":["tools"],"parameter_size":"8B","quantization":"Q4"},
        {"id":"GPT-3"},{"id":"gpt-2","capabilities":["vision"]},{"id":"has space"},{"id":""},
        {"id":")" + std::string(513, 'x') +
                     R"("},{"id":")" + std::string(512, 'y') + R"("}]})");
    OpenAICompatibleClient client(compatibleConnection(peer.baseURL() + "/v1"), std::string("sk-test"));

    auto models = client.models();
    // Digits compare as numbers and case is ignored, giving 2, 3, 10. Plain byte order would put
    // "GPT-3" first and "gpt-10" before "gpt-2".
    EXPECT_EQ(names(models), (std::vector<std::string>{"gpt-2", "GPT-3", "gpt-10", std::string(512, 'y')}));
    // The first of two equal ids wins as a whole; the "vision" of the second is not merged in.
    EXPECT_EQ(models[0].capabilities, (std::vector<std::string>{"tools"}));
    EXPECT_EQ(models[0].parameterSize, "8B");
    EXPECT_EQ(models[0].quantization, "Q4");

    auto requests = peer.received();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/v1/models");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test");

    // The first entry's capabilities count: "tools" without "vision" refuses images.
    EXPECT_THROW(client.validateImageSupport("gpt-2"), TessalImageAttachmentError);
    // Images are refused only on evidence: "GPT-3" declares no capabilities and "unlisted" is not
    // in the list, so both are let through.
    EXPECT_NO_THROW(client.validateImageSupport("GPT-3"));
    EXPECT_NO_THROW(client.validateImageSupport("unlisted"));
}

TEST(OpenAICompatibleClientTest, ImagesAreAcceptedBeforeAnyListAndAfterAnEmptyOne) {
    test::CloudScriptedPeer peer;
    OpenAICompatibleClient client(compatibleConnection(peer.baseURL() + "/v1"), std::nullopt);
    // No list has been fetched yet, so nothing speaks against images.
    EXPECT_NO_THROW(client.validateImageSupport("gpt-2"));

    answerModels(peer, 200, R"({"data":[{"id":"gpt-2","capabilities":["tools"]}]})");
    client.models();
    EXPECT_THROW(client.validateImageSupport("gpt-2"), TessalImageAttachmentError);
    // The new list replaces the old one, so the earlier refusal of "gpt-2" must not survive it.
    answerModels(peer, 200, R"({"data":[]})");
    EXPECT_TRUE(client.models().empty());
    EXPECT_NO_THROW(client.validateImageSupport("gpt-2"));
    // Without a key the header is left out altogether, not sent empty.
    EXPECT_FALSE(peer.received()[0].hasHeader("Authorization"));
}

TEST(OpenAICompatibleClientTest, ModelListFailuresTable) {
    struct Case {
        int status;
        std::string body;
        ModelProviderError expected;
    };
    // Statuses 404, 405 and 501 mean that the server offers no list, and other error statuses keep
    // their number. With status 200, valid JSON that lacks "data" counts as malformed, just like
    // text that is not JSON.
    std::vector<Case> cases{
        {404, "", ModelProviderError::modelListUnavailable()},
        {405, "", ModelProviderError::modelListUnavailable()},
        {501, "", ModelProviderError::modelListUnavailable()},
        {401, "{}", ModelProviderError::http(401)},
        {500, "{}", ModelProviderError::http(500)},
        {200, "not json", ModelProviderError::invalidResponse(TessalModelDataText::malformedJSON())},
        {200, R"({"models":[]})", ModelProviderError::invalidResponse(TessalModelDataText::malformedJSON())},
    };
    test::CloudScriptedPeer peer;
    OpenAICompatibleClient client(compatibleConnection(peer.baseURL() + "/v1"), std::nullopt);
    for (const auto& item : cases) {
        answerModels(peer, item.status, item.body);
        try {
            client.models();
            // Reached only when models() returns without throwing.
            ADD_FAILURE() << item.status;
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error, item.expected) << item.status << " " << item.body;
        }
    }
}

TEST(OpenAICompatibleClientTest, ModelListIsReadUpToItsLimit) {
    test::CloudScriptedPeer peer;
    OpenAICompatibleClient client(compatibleConnection(peer.baseURL() + "/v1"), std::nullopt);
    const std::string head = R"({"data":[{"id":"m"}],"pad":")";
    const std::string tail = "\"}";
    // The fill is the limit minus head and tail, so the whole body has exactly the permitted size;
    // the assertion below confirms it before the test relies on it.
    std::string exact =
        head + std::string(OpenAICompatibleClient::maximumModelListBytes - head.size() - tail.size(), 'p') + tail;
    ASSERT_EQ(exact.size(), OpenAICompatibleClient::maximumModelListBytes);
    answerModels(peer, 200, exact);
    EXPECT_EQ(client.models().size(), 1u);

    // The same fill plus one character puts the body one byte over the limit.
    std::string over = head + std::string(exact.size() - head.size() - tail.size() + 1, 'p') + tail;
    answerModels(peer, 200, over);
    try {
        client.models();
        ADD_FAILURE() << "an oversized list was read";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error, ModelProviderError::invalidResponse(TessalModelDataText::responseTooLarge()));
    }
}

}  // namespace
}  // namespace tessal
