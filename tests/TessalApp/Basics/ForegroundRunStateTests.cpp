/*
 * Follows one foreground run through begin and complete, checks that the state object turns its
 * changes into signals, and shows that the run can outlive that object.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TessalApp/Basics/TessalForegroundRunState.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

TEST(ForegroundRunState, AnnouncesEachChangeOfTheRunsAndStopsWithItsLife) {
    ensureQtApplication();
    auto executor = std::make_shared<ManualExecutor>();
    auto run = TessalForegroundRun::create(executor);
    auto state = std::make_unique<TessalForegroundRunState>(run);
    QSignalSpy changes(state.get(), &TessalForegroundRunState::changed);
    const TessalResponseIdentity identity{Uuid::random(), Uuid::random(), Uuid::random()};

    run->begin(identity, std::nullopt);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(state->generating());
    // A second response of a busy run changes nothing.
    run->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
    EXPECT_EQ(changes.count(), 1);
    // Completing the first identity alone ends the generating state, so the second begin() left
    // nothing open.
    run->complete(identity.generationID);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(state->generating());
    EXPECT_FALSE(state->stoppingDevelopment());

    // Gone, it is no longer told.
    state.reset();
    // The run would reach a destroyed object here if the state had not withdrawn from it on
    // destruction.
    run->begin(identity, std::nullopt);
    EXPECT_TRUE(run->isGenerating());
}

}  // namespace
}  // namespace tessal::test
