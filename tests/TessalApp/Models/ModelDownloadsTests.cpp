/*
 * Drives TessalModelDownloads through scripted transfers on a manually run executor, so a test
 * decides when the work runs, blocks, fails or is cancelled. A ScriptedTransfer supplies the
 * callbacks of an operation: execute reports progress and passes its gates, refreshModels follows
 * successful work, and complete records how it ended. Tests that need a transfer in flight close
 * its gate, start it, wait until executions reaches 1, then cancel it or open the gate and call
 * settle(). Models are built over an in-memory defaults store that outlives them, so paused tags
 * can be checked as stored JSON or read again by a later model.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "support/Gate.h"

namespace tessal::test {
namespace {

// One scripted transfer: its work waits at a gate, reports what the test gives it and
// ends with a name or an error. With `deaf`, its work also waits at a gate that no
// cancellation opens, as a transfer does that notices its stop only later.
struct ScriptedTransfer {
    // A new gate lets the work through; a test that wants to hold it calls close() before start().
    // Gates and counters are shared pointers copied into the work, so they stay valid on the
    // transfer's side however long it runs.
    std::shared_ptr<CancellableGate> gate = std::make_shared<CancellableGate>();
    std::shared_ptr<Gate> deaf;
    std::shared_ptr<std::atomic<int>> executions = std::make_shared<std::atomic<int>>(0);
    // True from the moment the work is entered until it leaves the gate, whether it passes or
    // throws. It shows that an attempt has really unwound, not just that it was cancelled.
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    std::vector<ModelPullProgress> reports;
    std::exception_ptr error;
    std::vector<std::string> outcomes;  // "ok:<name>" or "failed"
    int refreshes = 0;
    // The continuation of a refresh kept back by holdRefresh. The test has to call it itself to
    // let the transfer go on.
    std::function<void()> heldRefresh;
    bool holdRefresh = false;

    // Set reports, error and deaf before this call: execute copies them here and does not see
    // later changes. The other two callbacks capture this, so the struct must stay alive and in
    // place until the transfer has settled.
    TessalModelTransferOperation operation(const std::string& name) {
        TessalModelTransferOperation operation;
        operation.execute = [gate = gate, deaf = deaf, executions = executions, running = running, reports = reports,
                             error = error, name](const TessalModelTransferOperation::Progress& progress) {
            running->store(true);
            // The count rises before the reports go out. A test that sees 1 knows that the work
            // was entered, not that its reports have arrived.
            ++*executions;
            for (const auto& report : reports) progress(report);
            // Stands before the cancellable gate, so a cancelled attempt stays here until the test
            // opens it and only then meets its cancellation in pass().
            if (deaf) deaf->wait();
            try {
                // A cancellation leaves the gate by an exception. It is caught only to clear the
                // running flag on that way out too, then passed on so that the attempt still ends
                // as cancelled.
                gate->pass();
            } catch (...) {
                running->store(false);
                throw;
            }
            running->store(false);
            // Raised after the reports and the gate, so a scripted failure is one that happens
            // after those bytes were reported.
            if (error) std::rethrow_exception(error);
            return name;
        };
        // The transfer goes on to complete only through done(), so holding it back freezes the
        // transfer between the finished work and its completion.
        operation.refreshModels = [this](std::function<void()> done) {
            ++refreshes;
            if (holdRefresh)
                heldRefresh = std::move(done);
            else
                done();
        };
        // The outcome holds either the model's name or something else, which is noted as a
        // failure. A cancelled transfer should add no entry at all, so an empty list is what the
        // cancel tests look for.
        operation.complete = [this](const TessalModelTransferOperation::Outcome& outcome) {
            if (const auto* name = std::get_if<std::string>(&outcome))
                outcomes.push_back("ok:" + *name);
            else
                outcomes.push_back("failed");
        };
        return operation;
    }
};

// Status and phase are fixed, so reports made here differ only in their byte counts.
ModelPullProgress bytes(std::int64_t completed, std::int64_t total) {
    return {"pulling", completed, total, TessalModelPullPhase::downloadingModelFiles};
}

class ModelDownloads : public ::testing::Test {
protected:
    ModelDownloads() { ensureQtApplication(); }

    // The model must be attached to the executor before anything is started. It reads the store in
    // defaults at that time, so a second call over the same defaults sees what an earlier model
    // saved.
    std::unique_ptr<TessalModelDownloads> make() {
        auto model = std::make_unique<TessalModelDownloads>(TessalPausedModelDownloadsStore{defaults}, folder.path());
        model->attach(executor);
        return model;
    }
    // Gives the raw text, so nullopt (nothing was ever written) can be told from "[]" (an empty
    // set was saved).
    std::optional<std::string> stored() const { return defaults->jsonForKey(TessalPausedModelDownloadsStore::key); }
    // Runs main-thread slices (and the progress timer) until `done` holds.
    void runUntil(const std::function<bool()>& done) {
        executor->runUntil([&] {
            // The interval timer fires from Qt's event loop, which the executor does not run.
            // Without this, a condition that depends on a later look at the progress would never
            // come true.
            QCoreApplication::processEvents();
            return done();
        });
    }
    // Starts a pull of "t" whose work waits at its gate; returns, once the work runs, the
    // progress function it was given, for the test to report through.
    TessalModelTransferOperation::Progress startHeld(TessalModelDownloads& model, ScriptedTransfer& transfer) {
        transfer.gate->close();
        auto captured = std::make_shared<TessalModelTransferOperation::Progress>();
        TessalModelTransferOperation operation = transfer.operation("t");
        // The wrapper stores the progress function before it calls the inner work, and the inner
        // work raises executions. So once the wait below sees 1, the stored copy is complete and
        // can be returned.
        operation.execute = [captured,
                             inner = operation.execute](const TessalModelTransferOperation::Progress& progress) {
            *captured = progress;
            return inner(progress);
        };
        model.start({Uuid::random(), "t", TessalModelTransferKind::pull}, operation);
        runUntil([&] { return *transfer.executions == 1; });
        return *captured;
    }
    // Takes its own copy of the task handle, because the model drops its handle when the transfer
    // ends. The idle run afterwards delivers what was still queued for the main thread.
    void settle(const TessalModelDownloads& model) {
        if (const auto task = model.task()) runUntil([&] { return task->isDone(); });
        executor->runUntilIdle();
    }

    TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
};

TEST_F(ModelDownloads, APullSucceedsAfterTheRefresh) {
    defaults->setJson(TessalPausedModelDownloadsStore::key, R"(["qwen3:8b"])");
    auto model = make();
    EXPECT_EQ(model->pausedTags(), std::set<std::string>{"qwen3:8b"});
    ScriptedTransfer transfer;
    // The gate is open, so both reports come back to back. The second may fall within the display
    // interval of the first, yet 100 must be the figure that remains.
    transfer.reports = {bytes(10, 100), bytes(100, 100)};
    model->start({Uuid::random(), "qwen3:8b", TessalModelTransferKind::pull}, transfer.operation("qwen3:8b"));
    // No executor slice has run since start(): being active, leaving the paused set and saving
    // that set all happen within the call itself.
    EXPECT_TRUE(model->hasActiveTransfer());
    // Starting a pull resumes it: the tag is no longer paused.
    EXPECT_TRUE(model->pausedTags().empty());
    EXPECT_EQ(stored(), "[]");
    settle(*model);
    EXPECT_EQ(transfer.outcomes, std::vector<std::string>{"ok:qwen3:8b"});
    EXPECT_EQ(transfer.refreshes, 1);
    EXPECT_FALSE(model->hasActiveTransfer());
    EXPECT_FALSE(model->task().has_value());
    // The last report is always kept.
    EXPECT_EQ(model->progressByTag().at("qwen3:8b").completed, 100);
}

TEST_F(ModelDownloads, ASecondStartChangesNothing) {
    auto model = make();
    ScriptedTransfer first, second;
    first.gate->close();
    const TessalModelTransfer running{Uuid::random(), "a", TessalModelTransferKind::pull};
    model->start(running, first.operation("a"));
    const auto task = model->task();
    model->start({Uuid::random(), "b", TessalModelTransferKind::pull}, second.operation("b"));
    EXPECT_EQ(model->active()->id, running.id);
    // An equal handle shows that the running task was neither replaced nor restarted by the
    // refused start.
    EXPECT_EQ(model->task(), task);
    first.gate->open();
    settle(*model);
    // Still 0 after the first transfer has ended, so the refused start was dropped and not queued.
    EXPECT_EQ(*second.executions, 0);
}

// Each row takes one transfer of "t" to a cancel or a failure. A cancelled pull stays paused even
// at 0 bytes, a failed pull only if bytes had arrived (5 of 10 does, 0 of 10 does not), and an
// import in neither case. Failures reach complete; cancels do not.
TEST_F(ModelDownloads, CancelAndFailureDecideWhatStaysPaused) {
    struct Row {
        const char* name;
        TessalModelTransferKind kind;
        std::vector<ModelPullProgress> reports;
        bool fails;    // the work fails (after its reports)
        bool cancels;  // the user pauses it instead
        bool paused;
        std::vector<std::string> outcomes;
    };
    const auto pull = TessalModelTransferKind::pull;
    const auto import = TessalModelTransferKind::ggufImport;
    const Row rows[] = {
        {"a pull paused at 0 bytes", pull, {}, false, true, true, {}},
        {"a pull paused after bytes", pull, {bytes(5, 10)}, false, true, true, {}},
        {"a pull failing after bytes", pull, {bytes(5, 10)}, true, false, true, {"failed"}},
        {"a pull failing before any byte", pull, {bytes(0, 10)}, true, false, false, {"failed"}},
        {"an import cancelled", import, {bytes(5, 10)}, false, true, false, {}},
        {"an import failing after bytes", import, {bytes(5, 10)}, true, false, false, {"failed"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh store for each row, or a "t" paused by one row would still be paused in the
        // next.
        defaults = UserDefaults::inMemory();
        auto model = make();
        ScriptedTransfer transfer;
        transfer.reports = row.reports;
        // The error has to be in place before operation() is called below, since the work gets a
        // copy.
        if (row.fails) transfer.error = std::make_exception_ptr(ModelProviderError::invalidResponse("broken"));
        transfer.gate->close();
        model->start({Uuid::random(), "t", row.kind}, transfer.operation("t"));
        // Makes sure that the cancel meets work under way and not a transfer still waiting for its
        // first slice.
        runUntil([&] { return *transfer.executions == 1; });
        if (row.cancels) {
            EXPECT_EQ(model->cancel(), row.kind);
            // Checked before the executor runs again: cancel() ends the active state at once,
            // while the work may still be unwinding.
            EXPECT_FALSE(model->hasActiveTransfer());
        } else {
            transfer.gate->open();
        }
        settle(*model);
        EXPECT_EQ(model->pausedTags().contains("t"), row.paused);
        EXPECT_EQ(transfer.outcomes, row.outcomes);
        // The refresh belongs to successful work, and no row here succeeds.
        EXPECT_EQ(transfer.refreshes, 0);
        EXPECT_FALSE(model->hasActiveTransfer());
    }
}

TEST_F(ModelDownloads, CancelWithNothingActiveChangesNothing) {
    auto model = make();
    EXPECT_EQ(model->cancel(), std::nullopt);
    // Not even an empty list is written when there was nothing to cancel.
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(ModelDownloads, ARestartWaitsForTheCancelledAttemptAndDropsItsLateProgress) {
    auto model = make();
    // Held past its cancellation, so that the second attempt has something to wait for.
    ScriptedTransfer first;
    first.deaf = std::make_shared<Gate>();
    first.gate->close();
    model->start({Uuid::random(), "t", TessalModelTransferKind::pull}, first.operation("t"));
    runUntil([&] { return *first.executions == 1; });
    model->cancel();

    // The second attempt is active at once but its work waits for the first to end.
    ScriptedTransfer second;
    second.gate->close();
    const TessalModelTransfer again{Uuid::random(), "t", TessalModelTransferKind::pull};
    // Same tag as the cancelled attempt, so this start also takes back the pause that the cancel
    // had just recorded.
    model->start(again, second.operation("t"));
    EXPECT_EQ(model->active()->id, again.id);
    EXPECT_FALSE(model->pausedTags().contains("t"));
    // Runs everything that is ready. The second work still has not begun, so it is waiting for the
    // first and not merely for a slice.
    executor->runUntilIdle();
    EXPECT_EQ(*second.executions, 0);

    // The cancelled attempt unwinds; its late report does not reach the new one.
    first.reports.clear();
    first.deaf->open();
    runUntil([&] { return *second.executions == 1; });
    // By the time the second work is entered the first has left its gate, so two attempts at one
    // tag do not overlap.
    EXPECT_FALSE(*first.running);
    second.gate->open();
    settle(*model);
    EXPECT_EQ(first.outcomes, std::vector<std::string>{});
    EXPECT_EQ(second.outcomes, std::vector<std::string>{"ok:t"});
}

TEST_F(ModelDownloads, LateProgressOfACancelledAttemptIsDropped) {
    auto model = make();
    ScriptedTransfer transfer;
    const auto captured = startHeld(*model, transfer);
    model->cancel();
    // The work may still hold its progress function after the cancel; calling it here plays such a
    // late report. No entry for "t" may appear from it.
    captured(bytes(7, 10));
    executor->runUntilIdle();
    EXPECT_FALSE(model->progressByTag().contains("t"));
    transfer.gate->open();
    settle(*model);
}

// Progress comes in bursts from the transfer's thread: the main thread is posted once,
// shows the newest report, then looks again an interval later; between two looks the
// reports only replace each other, and a quiet interval ends the looks.
TEST_F(ModelDownloads, ProgressIsShownAtMostOnceAnIntervalAndTheNewestWins) {
    auto model = make();
    ScriptedTransfer transfer;
    const auto captured = startHeld(*model, transfer);
    int shown = 0;
    // Counts only signals sent while "t" has figures, so changes unrelated to progress before the
    // first report do not count.
    QObject::connect(model.get(), &TessalModelDownloads::changed, [&] {
        if (model->progressByTag().contains("t")) ++shown;
    });

    captured(bytes(1, 1000));
    // The return value is the number of slices run: the first report posted exactly one.
    EXPECT_EQ(executor->runUntilIdle(), 1u);
    EXPECT_EQ(shown, 1);
    // These 499 reports arrive before the next look. None posts a slice of its own, and only the
    // last, 500, is shown, so 500 reports lead to two signals.
    for (int completed = 2; completed <= 500; ++completed) captured(bytes(completed, 1000));
    EXPECT_EQ(executor->runUntilIdle(), 0u) << "a look is already due";
    runUntil([&] { return model->progressByTag().at("t").completed == 500; });
    EXPECT_EQ(shown, 2);

    // Nothing during the next interval: the looks end, and a new report posts again.
    QElapsedTimer quiet;
    // Three intervals give the look after 500 time to come, find nothing new and end the series.
    // With a look still pending, the report of 999 would post no slice and the count of 1 below
    // would fail.
    quiet.start();
    while (quiet.elapsed() < 3 * TessalModelDownloads::progressInterval.count()) QCoreApplication::processEvents();
    EXPECT_EQ(shown, 2);
    captured(bytes(999, 1000));
    EXPECT_EQ(executor->runUntilIdle(), 1u);
    EXPECT_EQ(model->progressByTag().at("t").completed, 999);
    transfer.gate->open();
    settle(*model);
}

TEST_F(ModelDownloads, ACancelBetweenTheWorkAndTheRefreshCompletesNothing) {
    auto model = make();
    ScriptedTransfer transfer;
    transfer.holdRefresh = true;
    model->start({Uuid::random(), "t", TessalModelTransferKind::pull}, transfer.operation("t"));
    // At this point the work has succeeded and the refresh was asked for, but complete has not
    // been called.
    runUntil([&] { return transfer.refreshes == 1; });
    EXPECT_EQ(model->cancel(), TessalModelTransferKind::pull);
    // The continuation belongs to a cancelled attempt, so it must not lead to complete. The pull
    // counts as paused although its work had finished.
    transfer.heldRefresh();
    settle(*model);
    EXPECT_TRUE(transfer.outcomes.empty());
    EXPECT_TRUE(model->pausedTags().contains("t"));
}

TEST_F(ModelDownloads, StopCancelsRemembersAndRefusesNewStarts) {
    auto model = make();
    ScriptedTransfer transfer;
    transfer.gate->close();
    model->start({Uuid::random(), "t", TessalModelTransferKind::pull}, transfer.operation("t"));
    runUntil([&] { return *transfer.executions == 1; });
    const auto handle = model->stop();
    ASSERT_TRUE(handle.has_value());
    EXPECT_TRUE(model->pausedTags().contains("t"));
    // The gate was never opened: the cancellation inside stop() is what lets the work end, and the
    // returned handle is how a caller waits for that.
    runUntil([&] { return handle->isDone(); });
    ScriptedTransfer later;
    model->start({Uuid::random(), "u", TessalModelTransferKind::pull}, later.operation("u"));
    EXPECT_FALSE(model->hasActiveTransfer());
    EXPECT_TRUE(transfer.outcomes.empty());
}

TEST_F(ModelDownloads, PausedTagsAreStoredSortedAndReadSafely) {
    {
        auto model = make();
        // Paused in the order b, a, so that the stored order a, b can only come from sorting.
        for (const char* tag : {"b", "a"}) {
            ScriptedTransfer transfer;
            transfer.gate->close();
            model->start({Uuid::random(), tag, TessalModelTransferKind::pull}, transfer.operation(tag));
            // The cancel comes before the executor has run, so a pull is remembered as paused even
            // if its work never began.
            model->cancel();
            transfer.gate->open();
            // The transfer is destroyed at the end of each round and its callbacks point into it,
            // so it must have settled by then.
            settle(*model);
        }
        EXPECT_EQ(stored(), R"(["a","b"])");
        // Tags that the predicate reports as installed leave the paused set: of a and b only b
        // stays, and the smaller set is saved at once.
        model->reconcileInstalledModels([](const std::string& tag) { return tag == "a"; });
        EXPECT_EQ(stored(), R"(["b"])");
        model->reconcileInstalledModels([](const std::string&) { return true; });
        EXPECT_EQ(stored(), "[]");
    }
    // Duplicates collapse into one tag. Anything but an array made up of strings reads as empty,
    // so the number in ["x",1] discards the valid "x" as well.
    const std::pair<const char*, std::set<std::string>> reads[] = {
        {R"(["x","x","y"])", {"x", "y"}}, {R"("x")", {}}, {R"(["x",1])", {}}, {R"({"x":1})", {}}};
    for (const auto& [text, tags] : reads) {
        defaults->setJson(TessalPausedModelDownloadsStore::key, text);
        EXPECT_EQ(make()->pausedTags(), tags) << text;
    }
}

TEST_F(ModelDownloads, FreeSpaceIsMeasuredOnTheNearestExistingFolder) {
    // Neither "not" nor "yet" exists, so the figure has to come from the folder above them. An
    // empty path has no such folder and gives nothing.
    EXPECT_TRUE(TessalModelDownloads::freeBytes(folder.path() / "not" / "yet").has_value());
    EXPECT_EQ(TessalModelDownloads::freeBytes({}), std::nullopt);
    auto model = make();
    model->refreshStorageCapacity();
    // The measurement arrives later through the executor, so the value has to be waited for.
    runUntil([&] { return model->availableStorageBytes().has_value(); });
    EXPECT_GT(*model->availableStorageBytes(), 0);
    EXPECT_TRUE(model->freeStorageText().endsWith(" free")) << model->freeStorageText().toStdString();
}

TEST_F(ModelDownloads, TheLatestProgressRowFollowsTheTransferAndKeepsItsLastFigures) {
    auto model = make();
    EXPECT_EQ(model->latestProgress().value("status").toString(), "Preparing download…");
    EXPECT_TRUE(model->freeStorageText().isEmpty()) << "nothing measured yet";
    QSignalSpy changed(model.get(), &TessalModelDownloads::progressChanged);
    ScriptedTransfer transfer;
    const auto progress = startHeld(*model, transfer);
    EXPECT_GE(changed.count(), 1) << "the start";
    // Taken after the start, so that a higher count later can only come from the progress report.
    const int started = changed.count();
    progress(bytes(50, 200));
    runUntil([&] { return model->latestProgress().value("hasFraction").toBool(); });
    EXPECT_GT(changed.count(), started);
    const QVariantMap running = model->latestProgress();
    // 50 of 200 bytes is 25%. A tag without a transfer gets a row without a fraction.
    EXPECT_EQ(running.value("percentText").toString(), "25%");
    EXPECT_EQ(running, model->downloadProgressOf("t"));
    EXPECT_FALSE(model->downloadProgressOf("other").value("hasFraction").toBool());
    model->cancel();
    transfer.gate->open();
    settle(*model);
    EXPECT_EQ(model->latestProgress().value("percentText").toString(), "25%")
        << "the row about to go keeps its figures";
}

}  // namespace
}  // namespace tessal::test
