#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "Platform/MainExecutor.h"
#include "TessalApp/Integrations/TessalChromeConnectionModel.h"
#include "TessalApp/Integrations/TessalChromeHostRegistration.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/CountingExecutor.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

namespace fs = std::filesystem;

TEST(ChromeHostRegistration, OnlyThirtyTwoLettersFromAToPAreAnExtensionID) {
    const std::string valid(32, 'a');
    EXPECT_TRUE(TessalChromeHostRegistration::isValidExtensionID(valid));
    EXPECT_TRUE(TessalChromeHostRegistration::isValidExtensionID("abcdefghijklmnopabcdefghijklmnop"));
    for (const std::string& id :
         {std::string(31, 'a'), std::string(33, 'a'), std::string(31, 'a') + "q", std::string(32, 'A'),
          std::string(15, 'a') + " " + std::string(16, 'a'), std::string(30, 'a') + "é", std::string(31, 'a') + "1"})
        EXPECT_FALSE(TessalChromeHostRegistration::isValidExtensionID(id)) << id;
}

TEST(ChromeHostRegistration, TheHostMustBeAnExecutableNoOneElseMayChangeAndNothingIsWrittenBefore) {
    TemporaryDirectory folder;
    TemporaryDirectory home;
    const auto host = folder / "TessalChromeHost";
    auto refused = [&](const std::string& id) {
        try {
            TessalChromeHostRegistration::registerHost(id, folder.path(), home.path());
        } catch (const TessalChromeSetupError& error) {
            return std::optional(error.kind());
        }
        return std::optional<TessalChromeSetupError::Kind>();
    };
    const std::string id(32, 'b');
    EXPECT_EQ(refused(id), TessalChromeSetupError::Kind::missingHost);
    // The ID is checked first.
    EXPECT_EQ(refused("wrong"), TessalChromeSetupError::Kind::invalidExtensionID);
    writeFile(host, "#!/bin/sh\n");
    ::chmod(host.c_str(), 0644);
    EXPECT_EQ(refused(id), TessalChromeSetupError::Kind::missingHost) << "not executable";
    ::chmod(host.c_str(), 0775);
    EXPECT_EQ(refused(id), TessalChromeSetupError::Kind::missingHost) << "group-writable";
    EXPECT_FALSE(fs::exists(home / ".config"));
    ::chmod(host.c_str(), 0755);
    EXPECT_FALSE(refused(id));
    EXPECT_TRUE(fs::exists(home / ".config/google-chrome/NativeMessagingHosts/ai.tessal.chrome.json"));
    EXPECT_TRUE(fs::exists(home / ".config/chromium/NativeMessagingHosts/ai.tessal.chrome.json"));
}

// A lister the test releases one call at a time.
struct GatedLister {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::map<int, std::optional<std::size_t>> answers;  // none: fail

    std::size_t operator()() {
        std::unique_lock lock(mutex);
        const int call = ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return answers.count(call) > 0; });
        if (!answers[call]) throw std::runtime_error("The Chrome sessions could not be listed.");
        return *answers[call];
    }
    void answer(int call, std::optional<std::size_t> count) {
        std::lock_guard lock(mutex);
        answers[call] = count;
        changed.notify_all();
    }
    void waitStarted(int calls) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started >= calls; });
    }
};

class ChromeConnection : public ::testing::Test {
protected:
    ChromeConnection() {
        ensureQtApplication();
        model.setPorts([lister = lister] { return (*lister)(); },
                       [this](const std::string& id) {
                           registered.push_back(id);
                           if (id != std::string(32, 'a'))
                               throw TessalChromeSetupError(TessalChromeSetupError::Kind::invalidExtensionID);
                       },
                       executor);
    }
    std::shared_ptr<GatedLister> lister = std::make_shared<GatedLister>();
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    std::vector<std::string> registered;
    TessalChromeConnectionModel model;
};

TEST_F(ChromeConnection, OnlyTheLaterOfTwoOverlappingRefreshesApplies) {
    model.refresh();
    lister->waitStarted(1);
    model.refresh();
    lister->waitStarted(2);
    lister->answer(2, 3);
    executor->runUntil([&] { return !model.isLoading(); });
    EXPECT_EQ(model.sessionCount(), 3);
    // The earlier one ends later, with another count: nothing changes.
    lister->answer(1, 7);
    executor->runUntilWorkerPosts(2);
    EXPECT_EQ(model.sessionCount(), 3);
    EXPECT_FALSE(model.isLoading());
}

TEST_F(ChromeConnection, TheLoadingStateEndsOnlyWithTheLaterRefresh) {
    model.refresh();
    lister->waitStarted(1);
    model.refresh();
    lister->waitStarted(2);
    lister->answer(1, 5);
    executor->runUntilWorkerPosts(1);
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(model.sessionCount(), 0);
    lister->answer(2, 1);
    executor->runUntil([&] { return !model.isLoading(); });
    EXPECT_EQ(model.sessionCount(), 1);
}

TEST_F(ChromeConnection, MessagesFollowTheLastInstallAndRefresh) {
    model.setExtensionID(QString::fromStdString("  " + std::string(32, 'a') + "\n"));
    model.install();
    EXPECT_EQ(registered.back(), std::string(32, 'a'));
    EXPECT_FALSE(model.messageIsError());
    EXPECT_EQ(model.message().toStdString(),
              "Connection enabled. In Chrome, open the Tessal extension and choose Connect this tab.");

    // A failed install clears the success; a failed refresh shows its error, keeping the count.
    model.setExtensionID("wrong");
    model.install();
    EXPECT_TRUE(model.messageIsError());
    EXPECT_EQ(model.message().toStdString(), "Paste the 32-letter extension ID shown at chrome://extensions.");
    model.refresh();
    lister->waitStarted(1);
    lister->answer(1, std::nullopt);
    executor->runUntil([&] { return !model.isLoading(); });
    EXPECT_EQ(model.message().toStdString(), "The Chrome sessions could not be listed.");

    // A successful refresh clears the error and shows no message at all.
    model.refresh();
    lister->waitStarted(2);
    lister->answer(2, 0);
    executor->runUntil([&] { return !model.isLoading(); });
    EXPECT_TRUE(model.message().isEmpty());
    EXPECT_EQ(model.sessionCount(), 0);
}

TEST_F(ChromeConnection, ARefreshThatEndsAfterTheCardClosedAppliesNothing) {
    model.refresh();
    lister->waitStarted(1);
    model.close();
    EXPECT_FALSE(model.isLoading());
    lister->answer(1, 4);
    executor->runUntilWorkerPosts(1);
    EXPECT_EQ(model.sessionCount(), 0);
    EXPECT_FALSE(model.isLoading());
}

}  // namespace
}  // namespace tessal::test
