/*
 * Covers how TessalModelFeatureState tracks a running verification and keeps check results by
 * selection. startVerification passes on a run handle and a finished function, and finished ends
 * the check only while its verification is the latest. A new result for a known selection replaces
 * the old one.
 */
#include <gtest/gtest.h>

#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

TEST(ModelFeatureState, OnlyTheLatestVerificationEndsTheCheck) {
    ensureQtApplication();
    TessalModelFeatureState state;
    EXPECT_FALSE(state.isVerifying());
    // The finished functions are kept here so that the test can end the checks in an order of its
    // own.
    std::function<void()> first, second, third;
    state.startVerification([&](TessalRunHandle, std::function<void()> finished) { first = finished; });
    EXPECT_TRUE(state.isVerifying());
    state.startVerification([&](TessalRunHandle, std::function<void()> finished) { second = finished; });
    first();
    EXPECT_TRUE(state.isVerifying()) << "a superseded check ends without effect";
    second();
    EXPECT_FALSE(state.isVerifying());
    EXPECT_FALSE(state.verificationTask());

    state.startVerification([&](TessalRunHandle, std::function<void()> finished) { third = finished; });
    const auto task = state.cancelVerification();
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isCancelled());
    // Cancelling ends the verifying state at once, but the task is done only when its finished
    // function is called.
    EXPECT_FALSE(state.isVerifying());
    third();
    EXPECT_TRUE(task->isDone());
    EXPECT_FALSE(state.isVerifying());
    EXPECT_FALSE(state.cancelVerification());
}

TEST(ModelFeatureState, RecordsOneCheckPerSelection) {
    ensureQtApplication();
    TessalModelFeatureState state;
    const TessalModelFeatureSelection builtin{std::nullopt, "qwen3:4b", Uuid::random()};
    auto other = builtin;
    // Differs from the first selection in its revision alone, which is enough for an entry of its
    // own.
    other.revision = Uuid::random();
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    const TessalModelFeatureSelection configured{profile, "gpt-5", builtin.revision};

    state.record(TessalNativeToolVerification::failed, builtin);
    state.record(TessalNativeToolVerification::verified, other);
    state.record(TessalNativeToolVerification::unsupported, configured);
    // The fourth record for three selections: it replaces the earlier failure and moves to the
    // back.
    state.record(TessalNativeToolVerification::verified, builtin);
    ASSERT_EQ(state.toolChecks().size(), 3u);
    EXPECT_EQ(state.toolChecks().back(), (TessalModelToolCheck{builtin, TessalNativeToolVerification::verified}));

    state.record(TessalModelThinkingSupport::boolean(), configured);
    // Removes the tool check and the thinking check of that profile, so 3 tool checks become 2.
    state.removeChecks(profile.id);
    EXPECT_EQ(state.toolChecks().size(), 2u);
    EXPECT_TRUE(state.thinkingChecks().empty());
    // Shares profile and revision with a recorded selection but not the name, so nothing matches.
    state.removeChecks(TessalModelFeatureSelection{std::nullopt, "absent", builtin.revision});
    EXPECT_EQ(state.toolChecks().size(), 2u);
    state.removeChecks(other);
    ASSERT_EQ(state.toolChecks().size(), 1u);
    EXPECT_EQ(state.toolChecks().front().selection, builtin);
}

}  // namespace
}  // namespace tessal::test
