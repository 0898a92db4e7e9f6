/*
 * Checks two settings over in-memory defaults: the Office setup check, which asks a probe about
 * the chosen Python on a worker, and the switch for automatic skill setup. The probe blocks until
 * released, so a test can end or replace a check while its answer is pending. Late input is
 * refused in two places: a check that has ended ignores its result, and choose() takes a file only
 * with the current token.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Settings/TessalAutomaticSkillSetupSetting.h"
#include "TessalApp/Settings/TessalOfficeSetupCheck.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/CountingExecutor.h"

namespace tessal::test {
namespace {

// A probe that waits until the test releases it, then answers for the path it was given.
struct HeldProbe {
    std::mutex mutex;
    std::condition_variable changed;
    int released = 0;
    std::atomic<int> calls = 0;
    bool throws = false;

    TessalOfficeRuntimeStatus operator()(const std::string& python) {
        // Call n returns after n releases. The count is not reset, so a second check on the same
        // probe needs a second release().
        const int call = ++calls;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return released >= call; });
        if (throws) throw std::runtime_error("The Office helper could not be run.");
        // Only /opt/ready/python3 is reported as available. Another path gives false together with
        // that path, and an empty one gives false and no executable.
        return {python == "/opt/ready/python3", "", python.empty() ? std::nullopt : std::optional(python)};
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            ++released;
        }
        changed.notify_all();
    }
};

class OfficeSetupCheck : public ::testing::Test {
protected:
    OfficeSetupCheck() { ensureQtApplication(); }
    ~OfficeSetupCheck() override {
        // Let every held worker finish before the probe goes.
        for (int i = 0; i < 8; ++i) probe->release();
    }

    std::unique_ptr<TessalOfficeSetupCheck> make() {
        return std::make_unique<TessalOfficeSetupCheck>(
            defaults, executor, [probe = probe](const std::string& python) { return (*probe)(python); });
    }
    // Runs posted results until the check settles.
    void settle(TessalOfficeSetupCheck& check) {
        executor->runUntil([&] { return !check.isChecking(); });
    }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    std::shared_ptr<HeldProbe> probe = std::make_shared<HeldProbe>();
};

TEST_F(OfficeSetupCheck, ACheckShowsTheStatusOfTheChosenPython) {
    auto check = make();
    check->choose(QUrl::fromLocalFile("/opt/ready/python3"), check->chooseToken());
    EXPECT_EQ(defaults->stringForKey("officePythonExecutable"), "/opt/ready/python3");
    check->checkSetup();
    EXPECT_TRUE(check->isChecking());
    probe->release();
    settle(*check);
    EXPECT_TRUE(check->hasStatus());
    EXPECT_TRUE(check->isAvailable());
    EXPECT_EQ(check->statusExecutable(), "/opt/ready/python3");

    // A failure shows its sentence and no status.
    probe->throws = true;
    check->checkSetup();
    // The earlier status goes as soon as the new check starts, not when its answer comes.
    EXPECT_FALSE(check->hasStatus());
    probe->release();
    settle(*check);
    EXPECT_FALSE(check->hasStatus());
    EXPECT_EQ(check->failureText(), "The Office helper could not be run.");
}

// A result counts only for the check still current: a re-check, "Use automatic", a new
// choice or leaving the page drops the one before.
TEST_F(OfficeSetupCheck, ALateResultOfAnEndedCheckIsDropped) {
    for (const char* ending : {"recheck", "automatic", "choose", "leave"}) {
        probe = std::make_shared<HeldProbe>();
        auto check = make();
        // Taken before the check starts and still accepted by choose() below: starting a check
        // does not make the token stale.
        const int token = check->chooseToken();
        check->checkSetup();
        const std::string how = ending;
        if (how == "recheck")
            check->checkSetup();
        else if (how == "automatic")
            check->useAutomatic();
        else if (how == "choose")
            check->choose(QUrl::fromLocalFile("/opt/ready/python3"), token);
        else
            check->leave();
        // Counted while the probe is held. Waiting for one more post lets the late answer come in,
        // so a missing status means that it was dropped, not that it is still on its way.
        const int posted = executor->workerPosts();
        probe->release();  // the first check's answer arrives late
        // A re-check leaves two calls waiting on the probe, so it takes two releases before the
        // current one is sure to answer.
        if (how == "recheck") {
            probe->release();
            settle(*check);
            EXPECT_TRUE(check->hasStatus()) << ending;
            continue;
        }
        EXPECT_FALSE(check->isChecking()) << ending;
        executor->runUntilWorkerPosts(posted + 1);
        EXPECT_FALSE(check->hasStatus()) << ending;
        EXPECT_TRUE(check->failureText().isEmpty()) << ending;
    }
}

TEST_F(OfficeSetupCheck, ADialogAnswerCountsOnlyUnderItsToken) {
    auto check = make();
    const int token = check->chooseToken();
    check->useAutomatic();  // the choice changed while the dialog was open
    // The token is stale, so nothing is stored. The path holds markup and a right-to-left
    // override, to show below that a choice is kept unescaped.
    check->choose(QUrl::fromLocalFile("/tmp/<b>\u202Epython"), token);
    EXPECT_EQ(defaults->stringForKey("officePythonExecutable"), "");
    check->choose(QUrl::fromLocalFile("/tmp/<b>\u202Epython"), check->chooseToken());
    EXPECT_EQ(check->pythonExecutable(), "/tmp/<b>\u202Epython");  // stored as given
    // This is no local file, so it is ignored even under a current token and the earlier choice
    // stays.
    check->choose(QUrl("https://example.com/python"), check->chooseToken());
    EXPECT_EQ(check->pythonExecutable(), "/tmp/<b>\u202Epython");
}

TEST(AutomaticSkillSetupSetting, IsOnUnlessSwitchedOff) {
    auto defaults = UserDefaults::inMemory();
    TessalAutomaticSkillSetupSetting setting(defaults);
    EXPECT_TRUE(setting.isEnabled());
    // Text is not read as a Boolean, so "no" does not switch the setting off and it stays at its
    // default, on.
    defaults->setString("automaticallySetUpSkills", "no");  // not a Boolean
    EXPECT_TRUE(setting.isEnabled());
    setting.setEnabled(false);
    EXPECT_EQ(defaults->boolForKey("automaticallySetUpSkills"), false);
    // A second object over the same defaults shows that the choice is stored there, not just held
    // in the first.
    EXPECT_FALSE(TessalAutomaticSkillSetupSetting(defaults).isEnabled());
}

}  // namespace
}  // namespace tessal::test
