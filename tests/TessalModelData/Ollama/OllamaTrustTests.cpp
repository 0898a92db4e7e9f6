#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "Platform/SocketOwner.h"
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

TEST(OllamaListenerCheck, AnEngineRestartedByAnotherUserBetweenTwoRequestsIsRefused) {
    auto first = std::make_unique<OllamaScriptedEngine>();
    first->answer("GET", "/api/tags", 200, kOllamaTags);
    first->start();
    const int port = first->port();
    auto listening = SocketOwner::loopbackListeners(static_cast<std::uint16_t>(port));
    ASSERT_TRUE(listening && listening->size() == 1u);
    const std::uint64_t firstEngine = listening->front().inode;

    // The kernel's tables as they are, except that every listener other than the first
    // engine's belongs to another account.
    std::atomic<int> checks{0};
    OllamaClient client(first->baseURL());
    client.applyTestSeams({[&](std::uint16_t checkedPort) {
                               ++checks;
                               auto listeners = SocketOwner::loopbackListeners(checkedPort);
                               if (listeners) {
                                   for (auto& listener : *listeners) {
                                       if (listener.inode != firstEngine) listener.owner = ::getuid() + 1;
                                   }
                               }
                               return OllamaListenerTrust::evaluate(listeners, {::getuid()});
                           },
                           {}});
    EXPECT_EQ(client.models().size(), 1u);
    EXPECT_EQ(client.models().size(), 1u);
    EXPECT_EQ(checks.load(), 1);  // one connection for both

    first->stop();
    first.reset();
    OllamaScriptedEngine second;
    second.answer("GET", "/api/tags", 200, kOllamaTags);
    second.start(port);
    ASSERT_EQ(second.port(), port);
    auto error = failureOf([&] { client.models(); });
    EXPECT_THROW(std::rethrow_exception(error), OllamaUntrustedEngineError);
    EXPECT_TRUE(second.received().empty());
    EXPECT_EQ(checks.load(), 2);
}

TEST_F(OllamaClientTest, ListenerOfTheCurrentUserIsTrustedByTheSystemCheck) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    OllamaClient client(engine.baseURL());  // the /proc check, not a stand-in
    EXPECT_EQ(client.models().size(), 1u);
}

}  // namespace
}  // namespace tessal
