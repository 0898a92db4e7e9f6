#include <gtest/gtest.h>

#include "TessalModelData/Ollama/OllamaClientTestSupport.h"
#include "TessalModelData/Ollama/OllamaListenerTrust.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"

namespace tessal {
namespace {

using namespace test;

TEST(OllamaListenerTrust, TrustsOnlyListenersOfTrustedAccounts) {
    using Result = OllamaListenerTrustResult;
    const std::vector<uid_t> trusted{1000, 998};
    struct Case {
        std::string name;
        std::optional<std::vector<SocketListener>> listeners;
        Result expected;
    };
    const std::vector<Case> cases{
        {"own listener", std::vector<SocketListener>{{7, 1000}}, Result::trusted},
        {"service account", std::vector<SocketListener>{{7, 998}}, Result::trusted},
        {"stranger", std::vector<SocketListener>{{7, 1234}}, Result::untrusted},
        {"own and a stranger", std::vector<SocketListener>{{7, 1000}, {8, 1234}}, Result::untrusted},
        {"owner unreadable", std::vector<SocketListener>{{7, std::nullopt}}, Result::untrusted},
        {"nobody listens", std::vector<SocketListener>{}, Result::noListener},
        {"tables unreadable", std::nullopt, Result::untrusted},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(OllamaListenerTrust::evaluate(item.listeners, trusted), item.expected);
    }
}

TEST_F(OllamaClientTest, UntrustedListenerIsRefusedBeforeAnythingIsSent) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    OllamaClient client(engine.baseURL());
    client.applyTestSeams({[](std::uint16_t) { return OllamaListenerTrustResult::untrusted; }, {}});
    auto error = failureOf([&] { client.models(); });
    try {
        std::rethrow_exception(error);
    } catch (const OllamaUntrustedEngineError& untrusted) {
        EXPECT_EQ(untrusted.message(), "Local Ollama cannot be reached safely: the program listening on 127.0.0.1:" +
                                           std::to_string(engine.port()) + " belongs to another user.");
    } catch (...) {
        ADD_FAILURE() << "not the untrusted-engine error";
    }
    EXPECT_TRUE(engine.received().empty());

    client.applyTestSeams({[](std::uint16_t) { return OllamaListenerTrustResult::trusted; }, {}});
    EXPECT_EQ(client.models().size(), 1u);
}

TEST_F(OllamaClientTest, ListenerOfTheCurrentUserIsTrustedByTheSystemCheck) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    OllamaClient client(engine.baseURL());  // the /proc check, not a stand-in
    EXPECT_EQ(client.models().size(), 1u);
}

}  // namespace
}  // namespace tessal
