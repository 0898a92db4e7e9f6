/*
 * Checks when the selected model's tool and thinking support is verified and what becomes of the
 * results. A request starts a verification in the feature state, the built-in provider answers
 * through the executor, and the results are recorded under the current selection. Without a
 * connection, once the host is quitting, or when results for the selection exist, a request starts
 * nothing.
 */
#include <gtest/gtest.h>

#include "TessalApp/Models/FakeModelsHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal::test {
namespace {

class ModelFeatureChecks : public ::testing::Test, public ModelsFixture {
public:
    ModelFeatureChecks() {
        selection = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        selection->attach(executor, sleeper);
        selection->load();
        // Automatic choice is turned off so that the model named next is the one selected and
        // checked.
        selection->setAutomaticModelSelection(false);
        selection->setSelectedModel("my-coder:7b");
        // Auto picks for a balanced effort.
        composer.setEffort(AgentEffort::balanced);
        checks = std::make_unique<TessalModelFeatureChecks>(
            host,
            TessalModelFeatureChecks::Collaborators{executor, selection.get(), &features, &composer, &host.quit, run});
    }
    void settle() {
        // The end of the verification is waited for first; the idle run then delivers what it left
        // queued.
        runUntil([&] { return !features.isVerifying(); });
        executor->runUntilIdle();
    }

    FakeModelsHost host;
    std::unique_ptr<TessalModelSelectionModel> selection;
    TessalModelFeatureState features;
    TessalComposerModel composer{UserDefaults::inMemory()};
    // Declared last and so destroyed first, because it is handed pointers to the members above.
    std::unique_ptr<TessalModelFeatureChecks> checks;
};

TEST_F(ModelFeatureChecks, NothingIsCheckedWithoutAConnectionOrAtQuit) {
    checks->requestModelFeatureVerification();
    EXPECT_FALSE(features.isVerifying()) << "not connected";
    // Connected now, so the quit is the only reason left for refusing.
    selection->setIsConnected(true);
    host.beginQuit();
    checks->requestModelFeatureVerification();
    EXPECT_FALSE(features.isVerifying());
    EXPECT_EQ(builtin->toolCalls, 0);
}

TEST_F(ModelFeatureChecks, TheSelectedModelIsCheckedOnceAndItsResultsAreKept) {
    selection->setIsConnected(true);
    EXPECT_EQ(checks->featureSelectionModel().name, "my-coder:7b");
    checks->requestModelFeatureVerification();
    EXPECT_TRUE(features.isVerifying());
    settle();
    ASSERT_EQ(features.toolChecks().size(), 1u);
    EXPECT_EQ(features.toolChecks().back().result, TessalNativeToolVerification::verified);
    // The result carries the selection it was made for. That match lets the second request below
    // find it and call the provider no further.
    EXPECT_EQ(features.toolChecks().back().selection, checks->currentFeatureSelection());
    EXPECT_EQ(features.thinkingChecks().size(), 1u);
    EXPECT_TRUE(checks->isComposerModeAvailable(ComposerMode::agent));
    EXPECT_EQ(checks->composerModeAvailabilityDescription(ComposerMode::agent), std::nullopt);
    checks->requestModelFeatureVerification();
    EXPECT_FALSE(features.isVerifying()) << "recorded results are not checked again";
    EXPECT_EQ(builtin->toolCalls, 1);
}

TEST_F(ModelFeatureChecks, PlanNeedsNoCheckWithoutAProjectAndChatNever) {
    EXPECT_TRUE(checks->isComposerModeAvailable(ComposerMode::chat));
    // Available although nothing is connected and no check was recorded.
    EXPECT_TRUE(checks->isComposerModeAvailable(ComposerMode::plan));
}

}  // namespace
}  // namespace tessal::test
