#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {
namespace {

struct EndpointCase {
    const char* name;
    std::string input;
    ModelProviderKind kind;
    std::optional<std::string> expected;  // nullopt: invalidEndpoint
};

std::optional<std::string> validate(const std::string& input, ModelProviderKind kind) {
    try {
        return ModelEndpoint::validated(input, kind);
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidEndpoint) << input;
        return std::nullopt;
    }
}

constexpr auto ollama = ModelProviderKind::ollama;
constexpr auto compatible = ModelProviderKind::openAICompatible;
constexpr auto anthropic = ModelProviderKind::anthropic;

TEST(ModelEndpointTest, CanonicalisesOrRefusesEveryEndpointShape) {
    const std::string longHost = "https://" + std::string(2048 - 12, 'a') + ".com";
    const EndpointCase cases[] = {
        {"local engine api path stripped", "http://127.0.0.1:11434/api/", ollama, "http://127.0.0.1:11434"},
        {"api stripped once", "http://127.0.0.1:11434/api/api", ollama, "http://127.0.0.1:11434/api"},
        {"api stripped after trailing slashes only", "http://127.0.0.1:11434//api", ollama, "http://127.0.0.1:11434/"},
        {"ollama keeps empty path", "http://localhost:11434", ollama, "http://localhost:11434"},
        {"ollama other path kept", "https://engine.example/ollama", ollama, "https://engine.example/ollama"},
        {"v1 default", "https://api.example.com", compatible, "https://api.example.com/v1"},
        {"only slashes become v1", "https://api.example.com///", anthropic, "https://api.example.com/v1"},
        {"trailing slash removed", "https://api.example.com/v1/", compatible, "https://api.example.com/v1"},
        {"other path kept", "https://api.example.com/openai/v2", compatible, "https://api.example.com/openai/v2"},
        {"api not stripped for cloud kinds", "https://api.example.com/api", compatible, "https://api.example.com/api"},
        {"scheme and host lower-cased, path case kept", "HTTPS://API.Example.COM/V1/Chat", compatible,
         "https://api.example.com/V1/Chat"},
        {"surrounding white space trimmed", "  https://api.example.com/v1 \n", compatible,
         "https://api.example.com/v1"},
        {"port 443 kept", "https://api.example.com:443/v1", compatible, "https://api.example.com:443/v1"},
        {"port 65535 passes", "https://api.example.com:65535", compatible, "https://api.example.com:65535/v1"},
        {"port 0 fails", "https://api.example.com:0", compatible, std::nullopt},
        {"port 65536 fails", "https://api.example.com:65536", compatible, std::nullopt},
        {"empty port fails", "https://api.example.com:/v1", compatible, std::nullopt},
        {"IPv6 loopback over http", "http://[::1]:8080/v1", compatible, "http://[::1]:8080/v1"},
        {"IPv6 loopback without port", "http://[::1]", ollama, "http://[::1]"},
        {"http on localhost", "http://LOCALHOST:1234", compatible, "http://localhost:1234/v1"},
        {"https on a loopback host", "https://127.0.0.1:8443", anthropic, "https://127.0.0.1:8443/v1"},
        {"http to a private address fails", "http://192.168.1.10:11434", ollama, std::nullopt},
        {"http to a public host fails", "http://api.example.com", compatible, std::nullopt},
        {"http to another IPv6 host fails", "http://[::2]", compatible, std::nullopt},
        {"other scheme fails", "ftp://api.example.com", compatible, std::nullopt},
        {"no scheme fails", "api.example.com/v1", compatible, std::nullopt},
        {"host and port without scheme fails", "localhost:11434", ollama, std::nullopt},
        {"empty host fails", "https:///v1", compatible, std::nullopt},
        {"user fails", "https://user@api.example.com", compatible, std::nullopt},
        {"user and password fail", "https://user:secret@api.example.com", compatible, std::nullopt},
        {"empty user information fails", "https://@api.example.com", compatible, std::nullopt},
        {"query fails", "https://api.example.com/v1?key=1", compatible, std::nullopt},
        {"bare question mark fails", "https://api.example.com/v1?", compatible, std::nullopt},
        {"fragment fails", "https://api.example.com/v1#top", compatible, std::nullopt},
        {"bare hash fails", "https://api.example.com/v1#", compatible, std::nullopt},
        {"encoded slash fails", "https://api.example.com/a%2fb", compatible, std::nullopt},
        {"encoded slash upper case fails", "https://api.example.com/a%2Fb", compatible, std::nullopt},
        {"dot dot segment fails", "https://api.example.com/v1/../admin", compatible, std::nullopt},
        {"dot segment fails", "https://api.example.com/./v1", compatible, std::nullopt},
        {"encoded dot dot fails", "https://api.example.com/%2e%2e/v1", compatible, std::nullopt},
        {"encoded dot fails", "https://api.example.com/%2E/v1", compatible, std::nullopt},
        {"dots inside a segment pass", "https://api.example.com/v1..2/x.y", compatible,
         "https://api.example.com/v1..2/x.y"},
        {"percent escapes kept", "https://api.example.com/a%20b", compatible, "https://api.example.com/a%20b"},
        {"malformed escape fails", "https://api.example.com/a%zz", compatible, std::nullopt},
        {"space inside fails", "https://api.example.com/a b", compatible, std::nullopt},
        {"control character fails", "https://api.example.com/\x01", compatible, std::nullopt},
        {"tab inside fails", "https://api.\texample.com", compatible, std::nullopt},
        {"non-ASCII fails", "https://api.ex\xC3\xA4mple.com", compatible, std::nullopt},
        {"empty fails", "", compatible, std::nullopt},
        {"only white space fails", " \n\t ", compatible, std::nullopt},
        {"2,048 characters pass", longHost, compatible, longHost + "/v1"},
        {"2,049 characters fail", longHost + "/", compatible, std::nullopt},
        {"2,049 characters with spaces around pass", "   " + longHost + "   ", compatible, longHost + "/v1"},
    };
    for (const EndpointCase& testCase : cases) {
        EXPECT_EQ(validate(testCase.input, testCase.kind), testCase.expected) << testCase.name;
    }
}

TEST(ModelEndpointTest, CanonicalEndpointsValidateToThemselves) {
    for (const char* endpoint : {"http://127.0.0.1:11434", "https://api.example.com/v1", "http://[::1]:8080/x"}) {
        for (ModelProviderKind kind : {compatible, anthropic}) {
            std::string first = ModelEndpoint::validated(endpoint, kind);
            EXPECT_EQ(ModelEndpoint::validated(first, kind), first);
        }
    }
}

TEST(ModelEndpointTest, LoopbackPolicyHoldsTheListedHosts) {
    EXPECT_TRUE(TessalModelEndpointPolicy::isLoopbackHost("[::1]"));
    EXPECT_TRUE(TessalModelEndpointPolicy::isLoopbackHost("::1"));
    EXPECT_FALSE(TessalModelEndpointPolicy::isLocalOllamaHost("[::1]"));
    EXPECT_TRUE(TessalModelEndpointPolicy::isLocalOllamaHost("127.0.0.1"));
}

TEST(ModelEndpointTest, ModelIdentifierRule) {
    struct Case {
        std::string model;
        bool valid;
    };
    const Case cases[] = {
        {"gpt-6-sol", true},
        {"library/qwen3:4b", true},
        {std::string(512, 'm'), true},
        {std::string(513, 'm'), false},
        {std::string(510, 'm') + "\xC3\xA4", true},   // 512 bytes
        {std::string(511, 'm') + "\xC3\xA4", false},  // 513 bytes
        {"", false},
        {"two words", false},
        {" leading", false},
        {"line\nbreak", false},
        {"tab\tinside", false},
        {"nbsp\xC2\xA0inside", false},
        {"bell\x07", false},
        {"zero\xE2\x80\x8Bwidth", false},
        {"arabic\u0600sign", false},  // format characters
        {"format\U0001D173control", false},
        {"zwj\u200Djoined", false},
        {"caf\u00E9-model", true},
    };
    for (const Case& testCase : cases) {
        bool valid = true;
        try {
            ModelEndpoint::validateModelID(testCase.model);
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidModel);
            valid = false;
        }
        EXPECT_EQ(valid, testCase.valid) << testCase.model;
    }
}

TEST(ModelEndpointTest, ApiKeyHandedToAClient) {
    EXPECT_EQ(validatedModelAPIKey(std::nullopt), std::nullopt);
    EXPECT_EQ(validatedModelAPIKey(std::string(" \t\n ")), std::nullopt);
    EXPECT_EQ(validatedModelAPIKey(std::string("  sk-key  ")), "sk-key");
    EXPECT_EQ(validatedModelAPIKey(std::string(8192, 'k')), std::string(8192, 'k'));

    const std::string refused[] = {std::string(8193, 'k'), "sk-key\n", "\tsk-key", "sk\x01key", "sk-\x7F"};
    for (const std::string& key : refused) {
        try {
            validatedModelAPIKey(key);
            ADD_FAILURE() << "accepted a key it should refuse";
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidSettings);
            EXPECT_EQ(error.message(), "The API key contains unsupported characters.");
        }
    }
}

}  // namespace
}  // namespace tessal
