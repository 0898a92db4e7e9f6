/*
 * Drives the settings model with in-memory consents and a fake desktop whose readings block until
 * a test lets them go. A refresh() starts a reading on a worker, release() lets it answer, and the
 * answer reaches the model when the executor runs the worker's post. Keeping these steps apart
 * lets a test start a newer reading, or destroy the model, in between.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/Settings/TessalComputerControlSettings.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/CountingExecutor.h"

// The Computer & browser page's model: its switches are the computer-work state's
// consents, and the desktop is read on a worker whose answer counts only while current.

namespace tessal::test {
namespace {

// Answers, in call order, once the test releases each call.
struct HeldDesktop {
    std::mutex mutex;
    std::condition_variable changed;
    int released = 0;
    // Atomic because a test reads it without the mutex while workers count.
    std::atomic<int> calls = 0;
    std::vector<std::optional<MacPermissionState>> answers;  // nullopt: throws

    // Calls are numbered from 1, and each waits until that many releases have happened. With calls
    // 1 and 2 waiting, the first release() lets only call 1 through, with answers[0]. A release
    // made before its call begins is not lost, as it stays counted.
    MacPermissionState operator()() {
        const int call = ++calls;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released >= call; });
        const auto answer = answers.at(call - 1);
        if (!answer) throw std::runtime_error("The accessibility bus did not answer.");
        return *answer;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            ++released;
        }
        changed.notify_all();
    }
};

class ComputerControlSettings : public ::testing::Test {
protected:
    ComputerControlSettings() { ensureQtApplication(); }
    ~ComputerControlSettings() override {
        // Lets a reading that is still blocked finish; eight is more than any test here starts.
        for (int i = 0; i < 8; ++i) desktop->release();
    }

    std::unique_ptr<TessalComputerControlSettings> make() {
        // The lambda holds its own share of the desktop, so a worker can still use it after the
        // fixture's pointer has gone.
        auto settings =
            std::make_unique<TessalComputerControlSettings>(executor, [desktop = desktop] { return (*desktop)(); });
        settings->setWorkState(&workState);
        return settings;
    }

    std::shared_ptr<TessalDesktopControlConsent> consent =
        std::make_shared<TessalDesktopControlConsent>(UserDefaults::inMemory());
    TessalAgentToolsModel workState{consent, nullptr};
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    std::shared_ptr<HeldDesktop> desktop = std::make_shared<HeldDesktop>();
};

TEST_F(ComputerControlSettings, SwitchesAreTheWorkStatesConsents) {
    auto settings = make();
    QSignalSpy spy(settings.get(), &TessalComputerControlSettings::changed);
    EXPECT_FALSE(settings->controlAllowed());
    EXPECT_FALSE(settings->captureAllowed());

    settings->setControlAllowed(true);
    EXPECT_TRUE(consent->controlAllowed());
    EXPECT_FALSE(consent->captureAllowed());
    EXPECT_EQ(spy.count(), 1);
    settings->setControlAllowed(true);
    EXPECT_EQ(spy.count(), 1) << "no change, no signal";

    settings->setCaptureAllowed(true);
    EXPECT_TRUE(consent->captureAllowed());
    EXPECT_EQ(spy.count(), 2);

    // The centre's "Turn off" or the agent's consent review change the same flags.
    consent->setControlAllowed(false);
    // The consent was changed without going through the settings, which hear of it by this signal.
    emit workState.changed();
    EXPECT_FALSE(settings->controlAllowed());
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(ComputerControlSettings, WithoutAWorkStateNothingIsAllowed) {
    TessalComputerControlSettings settings(executor, [] { return MacPermissionState{}; });
    settings.setControlAllowed(true);
    EXPECT_FALSE(settings.controlAllowed());
    EXPECT_FALSE(consent->controlAllowed());
}

TEST_F(ComputerControlSettings, OnlyTheLatestReadingOfTheDesktopCounts) {
    // The readings differ in their second value, so captureAvailable() being false at the end
    // shows that the second one was applied.
    desktop->answers = {MacPermissionState{true, true}, MacPermissionState{true, false}};
    auto settings = make();
    settings->refresh();
    EXPECT_TRUE(settings->isChecking());
    EXPECT_FALSE(settings->hasDesktopState());
    // The first reading must have taken number 1 before the second starts, or the two could swap
    // answers.
    executor->runUntil([&] { return desktop->calls >= 1; });
    settings->refresh();

    // The first answer arrives and is dropped: a later reading is current.
    desktop->release();
    executor->runUntilWorkerPosts(1);
    EXPECT_TRUE(settings->isChecking());
    EXPECT_FALSE(settings->hasDesktopState());
    desktop->release();
    executor->runUntil([&] { return !settings->isChecking(); });
    EXPECT_TRUE(settings->hasDesktopState());
    EXPECT_TRUE(settings->accessibilityEnabled());
    EXPECT_FALSE(settings->captureAvailable());
}

// A reading that throws still ends the check and counts as a known state, with both abilities off.
TEST_F(ComputerControlSettings, AnUnreadableDesktopOffersNeither) {
    desktop->answers = {std::nullopt};
    auto settings = make();
    settings->refresh();
    desktop->release();
    executor->runUntil([&] { return !settings->isChecking(); });
    EXPECT_TRUE(settings->hasDesktopState());
    EXPECT_FALSE(settings->accessibilityEnabled());
    EXPECT_FALSE(settings->captureAvailable());
}

TEST_F(ComputerControlSettings, AReadingAfterThePageWentApplyNothing) {
    desktop->answers = {MacPermissionState{true, true}};
    auto settings = make();
    settings->refresh();
    // The model goes while its reading is blocked, so the answer is posted after its end. Nothing
    // is asserted: the test passes if that post runs without touching the model.
    settings.reset();
    desktop->release();
    // The worker's post runs against the gone model and does nothing.
    executor->runUntilWorkerPosts(1);
}

}  // namespace
}  // namespace tessal::test
