/*
 * Tests when the manager lets models be changed, downloaded or refreshed, and what it hands on to
 * the application. The fixture connects it to selection, feature, composer and navigation models,
 * to a fake host that logs calls and keeps the last error, and to downloads that a test can switch
 * to active. A test sets its blockers, such as a running task, an engine start or a quit, calls an
 * entry point and reads the host's log, its error or the signals. Page signals come from queued
 * checks, so settle() has to run before they are counted.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/FakeModelsHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal::test {
namespace {

class ModelManagerModel : public ::testing::Test, public ModelsFixture {
public:
    ModelManagerModel() {
        selection = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        selection->attach(executor, sleeper);
        downloads.attach(executor);
        // The models are ranked for a balanced effort.
        composer.setEffort(AgentEffort::balanced);
        // The engine callback reads executableFound through this on each call, so a test can
        // change it later. 16 << 30 is 17,179,869,184, more than 32 bits hold, so the cast to
        // qint64 must come before the shift.
        manager = std::make_unique<TessalModelManagerModel>(
            host, TessalModelManagerModel::Collaborators{
                      executor, selection.get(), &downloads, &features, &composer, &navigation, &host.quit, &host.lines,
                      &host.gate,
                      TessalModelManagerModel::Engine{[] { return true; }, [this] { return executableFound; },
                                                      qint64(16) << 30}});
    }
    // Runs the queued page checks.
    void settle() {
        // Both queues are run: Qt's events first, then whatever the executor still holds.
        QCoreApplication::processEvents();
        executor->runUntilIdle();
    }

    FakeModelsHost host;
    std::unique_ptr<TessalModelSelectionModel> selection;
    // Its active flag makes the manager see a transfer without one being started.
    SwitchableDownloads downloads;
    TessalModelFeatureState features;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalAppNavigationState navigation;
    // Declared last and so destroyed first, since it works through pointers to the members above.
    std::unique_ptr<TessalModelManagerModel> manager;
};

TEST_F(ModelManagerModel, TheGatesFollowTheTaskTheEngineAndTheTransfer) {
    QSignalSpy manage(manager.get(), &TessalModelManagerModel::canManageModelSelectionChanged);
    QSignalSpy change(manager.get(), &TessalModelManagerModel::canChangeConnectionChanged);
    manager->refresh();
    EXPECT_TRUE(manager->canManageModelSelection());
    EXPECT_TRUE(manager->canChangeConnection());
    EXPECT_EQ(manage.count(), 1);
    manager->refresh();
    EXPECT_EQ(manage.count(), 1) << "no signal without a change";

    // A transfer is the one input that separates the two gates: models can still be managed during
    // a download, but the connection cannot be changed. The other three shut both.
    const struct {
        const char* name;
        bool blocked, starting, operation, transfer;
        bool canManage, canChange;
    } rows[] = {
        {"a task runs", true, false, false, false, false, false},
        {"the engine starts", false, true, false, false, false, false},
        {"a connection operation", false, false, true, false, false, false},
        {"a download", false, false, false, true, true, false},
        {"nothing", false, false, false, false, true, true},
    };
    for (const auto& row : rows) {
        // Each row sets all four inputs, so none is left over from the row before.
        host.block(row.blocked);
        selection->setIsStarting(row.starting);
        selection->setConnectionOperationInProgress(row.operation);
        downloads.active = row.transfer;
        EXPECT_EQ(manager->canManageModelSelection(), row.canManage) << row.name;
        EXPECT_EQ(manager->canChangeConnection(), row.canChange) << row.name;
    }
    // The gates follow their inputs themselves, each change announced once.
    manager->refresh();
    // The last row left both gates open, so the counts start from that state.
    manage.clear();
    change.clear();
    host.block(true);
    EXPECT_EQ(manage.count(), 1);
    EXPECT_EQ(change.count(), 1);
    // A second blocker on gates already shut changes nothing. Removing the first then leaves them
    // shut, and only removing the second opens them: one signal for shutting and one for opening
    // make 2.
    selection->setIsStarting(true);
    EXPECT_EQ(manage.count(), 1) << "still shut";
    host.block(false);
    selection->setIsStarting(false);
    EXPECT_EQ(manage.count(), 2);
    EXPECT_EQ(change.count(), 2);
}

TEST_F(ModelManagerModel, EngineAndListOperationsGoToTheApplication) {
    manager->startEngineFromView();
    manager->refreshModelsFromView();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"startEngine", "refresh quiet"}));
    EXPECT_TRUE(manager->engineInstalled());
    // Changed after the manager was built, to show that the answer is looked up again and not
    // kept.
    executableFound = false;
    EXPECT_FALSE(manager->engineInstalled());
    EXPECT_TRUE(manager->physicalMemoryText().endsWith(" memory")) << manager->physicalMemoryText().toStdString();
}

TEST_F(ModelManagerModel, ModelChoicesAreRefusedWhileATaskRuns) {
    host.block(true);
    manager->useLocalModel("qwen3:4b", false);
    EXPECT_EQ(host.error(), "Finish or stop the current task before changing models.");
    host.clearError();
    manager->useAutomaticModels();
    // Unlike the choice of a named model, this one is refused without an error message.
    EXPECT_FALSE(host.error().has_value());
    EXPECT_TRUE(host.calls.empty()) << "Auto is not chosen while blocked";
    host.block(false);
    manager->useLocalModel("absent:1b", false);
    EXPECT_TRUE(host.error().has_value()) << "a model that is not installed is refused";
    // The log stays empty, so the refused model was not passed on to the application either.
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ModelManagerModel, DownloadsAreRefusedWithTheirReason) {
    const struct {
        const char* name;
        bool blocked, transfer, connected;
        const char* error;
    } rows[] = {
        {"a task runs", true, false, true, "Finish or stop the current task before downloading a model."},
        {"a transfer runs", false, true, true, "Pause the active download before starting another model."},
        {"no engine", false, false, false, "Start the local engine before downloading a model."},
    };
    for (const auto& row : rows) {
        host.block(row.blocked);
        downloads.active = row.transfer;
        selection->setIsConnected(row.connected);
        host.clearError();
        manager->downloadModel("qwen3:8b");
        EXPECT_EQ(host.error(), std::optional<std::string>(row.error)) << row.name;
        // The qualified call goes past the switch to the base class, and so tells whether a real
        // transfer was started.
        EXPECT_FALSE(downloads.TessalModelDownloads::hasActiveTransfer()) << row.name;
    }
    downloads.active = false;
    host.block(false);
    selection->setIsConnected(true);
    // Only blanks, which count as no tag. All other obstacles were cleared above, so the error can
    // only be about the tag.
    manager->downloadModel("  ");
    EXPECT_TRUE(host.error().has_value()) << "an empty tag is refused";
    manager->cancelDownload();
    EXPECT_FALSE(host.status().has_value()) << "nothing to cancel";
}

TEST_F(ModelManagerModel, EachPageRefreshHasItsOwnTicketAndLists) {
    const int ticket = manager->startPageRefresh();
    // Waits for the first refresh to end, so that the next call is a request of its own.
    runUntil([&] { return builtin->listCalls == 1 && !selection->isRefreshing(); });
    EXPECT_EQ(manager->startPageRefresh(), ticket + 1) << "a second page asks on its own";
    // Tickets are cancelled one by one and in any order; here the later one goes first.
    manager->cancelPageRefresh(ticket + 1);
    manager->cancelPageRefresh(ticket);
    runUntil([&] { return !selection->isRefreshing(); });
    // The page's refresh is the manager's own; a finished one checks the features.
    EXPECT_FALSE(host.calls.empty());
    // No "refresh" entry may appear: the manager lists the models itself and does not ask the
    // application to.
    for (const auto& call : host.calls) EXPECT_EQ(call, "verify");
}

TEST_F(ModelManagerModel, ThePeriodicRefreshWaitsForItsBlockers) {
    for (const int blocker : {0, 1, 2}) {
        host.block(blocker == 0);
        selection->setConnectionOperationInProgress(blocker == 1);
        downloads.active = blocker == 2;
        bool done = false;
        // The callback must come within the call even though nothing is refreshed, or a caller
        // waiting for it would never go on.
        manager->runPeriodicModelRefresh([&] { done = true; });
        EXPECT_TRUE(done) << blocker;
        EXPECT_FALSE(selection->isRefreshing()) << blocker;
    }
    // Counted over all three blockers, so none of them let a request reach the provider.
    EXPECT_EQ(builtin->listCalls, 0);
}

TEST_F(ModelManagerModel, NothingStartsOnceTheShutDownBegan) {
    host.beginQuit();
    bool done = false;
    manager->startEngine([&] { done = true; });
    // A refused start still reports back, so the caller is not left waiting.
    EXPECT_TRUE(done);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(selection->isStarting());
}

TEST_F(ModelManagerModel, ThePageChangesOnlyWhenWhatItListsChanged) {
    QSignalSpy page(manager.get(), &TessalModelManagerModel::pageChanged);
    // refresh() only queues a check of the page; the signal comes, if at all, when settle() runs
    // it.
    manager->refresh();
    settle();
    EXPECT_EQ(page.count(), 1) << "the first check";
    manager->refresh();
    manager->refresh();
    settle();
    EXPECT_EQ(page.count(), 1) << "nothing the page lists changed";
    selection->setIsConnected(true);
    // Two refreshes after one change are answered by a single signal.
    manager->refresh();
    manager->refresh();
    settle();
    EXPECT_EQ(page.count(), 2) << "one change, one signal";
    features.record(TessalNativeToolVerification::verified,
                    TessalModelFeatureSelection{std::nullopt, "m", Uuid::random()});
    manager->refresh();
    settle();
    EXPECT_EQ(page.count(), 3) << "a recorded check changes the feature notice";
}

TEST_F(ModelManagerModel, ConnectionRowsAndTheirActions) {
    const auto rows = manager->connectionRows();
    ASSERT_EQ(rows.size(), 1);
    // The empty id stands for the built-in engine, and the actions below take it in that sense.
    EXPECT_EQ(rows.front().toMap().value("id").toString(), "") << "the built-in engine";
    EXPECT_TRUE(rows.front().toMap().value("isActive").toBool());

    // Text that is neither empty nor an id is ignored. It must not be taken for the empty id, or a
    // bad value would switch to the built-in engine.
    manager->activateConnectionFromView("not an id");
    EXPECT_TRUE(host.calls.empty());
    manager->activateConnectionFromView("");
    EXPECT_EQ(host.calls, std::vector<std::string>{"activate"});
    EXPECT_FALSE(host.activated.has_value());
    const Uuid id = Uuid::random();
    manager->activateConnectionFromView(QString::fromStdString(id.text()));
    EXPECT_EQ(host.activated, id);
    manager->deleteConnectionFromView("");
    // The two entries are the activations above; the refused delete added none.
    EXPECT_EQ(host.calls.size(), 2u) << "the built-in engine is never deleted";
    manager->deleteConnectionFromView(QString::fromStdString(id.text()));
    EXPECT_EQ(host.deleted, id);
}

TEST_F(ModelManagerModel, BillingEndsVoiceAndOpensTheSettingsPage) {
    // The setup sheet is opened first, so that its closing can be seen.
    navigation.setShowSetup(true);
    manager->openBilling();
    EXPECT_FALSE(navigation.showSetup());
    EXPECT_EQ(host.calls, std::vector<std::string>{"endVoice"});
    EXPECT_EQ(navigation.settingsSection(), TessalAppNavigationState::SettingsSection::billing);
    EXPECT_EQ(navigation.destination(), TessalAppNavigationState::Destination::settings);
}

TEST_F(ModelManagerModel, ScoresReadAsNumbersOnly) {
    // The text "82" gets the same label as no score at all; only a numeric value is shown as a
    // score.
    EXPECT_EQ(manager->modelScoreLabel(QVariant()), manager->modelScoreLabel(QVariant("82")));
    EXPECT_NE(manager->modelScoreLabel(QVariant(82.0)), manager->modelScoreLabel(QVariant()));
}

}  // namespace
}  // namespace tessal::test
