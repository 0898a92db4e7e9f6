/*
 * Moves one input of `canPresentReview` at a time: the pending review, the response that owns it,
 * the response the host has on screen, and the quit state. The answer follows each change without
 * pumping the executor.
 */
#include <gtest/gtest.h>

#include "Platform/MainExecutor.h"
#include "Platform/OneShotGate.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Support/AppTestSupport.h"

// When a pending integration review may be on screen, over the quit state and a stand-in
// of the application that says which response's chat is on screen.

namespace tessal::test {
namespace {

class FakeIntegrationsHost : public TessalIntegrationsHost {
public:
    std::optional<TessalResponseIdentity> onScreen;

    // An empty optional equals no response, so a host with nothing set reports every response as
    // off screen.
    bool responseIsOnScreen(const TessalResponseIdentity& response) const override { return onScreen == response; }
};

class MCPReviewPresentation : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        model.attach(executor, nullptr, &quitState, &host);
    }
    void ask(std::optional<TessalResponseIdentity> owner) {
        model.review(MCPActionReview{Uuid::random(), "Records", "update_record", "{}", std::move(owner)},
                     OneShotReply<bool>(std::make_shared<OneShotGate<bool>>()));
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TessalQuitState quitState;
    FakeIntegrationsHost host;
    // Declared after the quit state and the host because `attach` hands it plain pointers to both:
    // members are destroyed in reverse order, so the model goes first.
    MCPConnectionsModel model;
};

TEST_F(MCPReviewPresentation, AReviewShowsOnlyOverTheLiveResponseThatAsksAndNeverWhileQuitting) {
    EXPECT_FALSE(model.canPresentReview()) << "nothing pending";
    ask(std::nullopt);
    EXPECT_TRUE(model.canPresentReview()) << "the plug-ins screen's review has no response behind it";

    const TessalResponseIdentity owner{Uuid::random(), Uuid::random(), Uuid::random()};
    // This review takes the place of the one still pending, which had no owner; from here on the
    // host's answer decides.
    ask(owner);
    EXPECT_FALSE(model.canPresentReview()) << "another chat is on screen";
    host.onScreen = TessalResponseIdentity{Uuid::random(), owner.conversationID, Uuid::random()};
    EXPECT_FALSE(model.canPresentReview()) << "the chat, but another response";
    host.onScreen = owner;
    EXPECT_TRUE(model.canPresentReview());
    // The owner is still on screen, so only the missing review can turn the answer to false.
    model.respondToReview(false);
    EXPECT_FALSE(model.canPresentReview());

    // The quit is for good, so it comes last.
    ask(std::nullopt);
    quitState.beginQuit();
    EXPECT_FALSE(model.canPresentReview());
}

}  // namespace
}  // namespace tessal::test
