#include <gtest/gtest.h>

#include "Tessal/Shell/TessalAppDelegate.h"
#include "Tessal/Shell/TessalStartTask.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

class StartTask : public ::testing::Test {
protected:
    void SetUp() override { shell.selection->hold = true; }

    ShellModel shell;
    int exits = 0;
    TessalAppDelegate delegate{[this] { ++exits; }};
    TessalStartTask task{*shell.model, delegate};
};

TEST_F(StartTask, ShowingTheWindowHandsTheModelOverAndStartsIt) {
    task.windowShown();
    EXPECT_TRUE(task.isRunning());
    ASSERT_TRUE(processEventsUntil([this] { return shell.selection->preparations == 1; }));
    shell.selection->held();
    processEventsUntil([this] { return !task.isRunning(); });
    EXPECT_TRUE(shell.model->startup()->completed());
    // Handed over: a quit now runs the shut-down instead of leaving at once.
    delegate.requestQuit();
    EXPECT_TRUE(delegate.isTerminating());
}

TEST_F(StartTask, HidingCancelsTheStartAndShowingAgainStartsAgain) {
    task.windowShown();
    ASSERT_TRUE(processEventsUntil([this] { return shell.selection->preparations == 1; }));
    task.windowHidden();
    EXPECT_FALSE(task.isRunning());
    shell.selection->held();
    // Nothing marks a completion that must not come: a turn gives it its chance.
    processEventsFor(20);
    EXPECT_FALSE(shell.model->startup()->completed()) << "a cancelled start-up does not complete";

    task.windowShown();
    ASSERT_TRUE(processEventsUntil([this] { return shell.selection->preparations == 2; }));
    shell.selection->held();
    processEventsUntil([this] { return !task.isRunning(); });
    EXPECT_TRUE(shell.model->startup()->completed());
}

TEST_F(StartTask, ShowingAfterACompletedStartStartsNothing) {
    shell.selection->hold = false;
    task.windowShown();
    processEventsUntil([this] { return !task.isRunning(); });
    task.windowHidden();
    task.windowShown();
    // Nothing marks a start that must not come: a turn gives it its chance.
    processEventsFor(20);
    EXPECT_EQ(shell.selection->preparations, 1);
}

}  // namespace
}  // namespace tessal::test
