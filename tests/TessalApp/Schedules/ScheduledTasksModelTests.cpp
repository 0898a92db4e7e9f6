/*
 * Exercises the scheduled tasks model and the task card against a real JSON file in a temporary
 * folder. A test writes tasks through a store, builds a model that loads them, then drives it with
 * start, tick or runNow. The model hands a due task to the execute hook, which records the launch
 * and does no work, so a run stays active until the test calls its finish callback. Writes happen
 * away from the main thread and their answers come back through the Qt event loop, so checks of
 * the file first wait for both. The clock stands still at kStart, and tasks are made due or
 * overdue by the dates stored in them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "Platform/Clock.h"
#include "Platform/Json.h"
#include "Platform/StoreWrites.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Schedules/TessalScheduledTaskCard.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalCore/Schedules/TessalScheduledTaskStore.h"
#include "support/HeldStoreWrites.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Seconds in a day. The daily tasks here use UTC, so no daylight saving change makes one of their
// steps longer or shorter.
constexpr double kDay = 86'400;
// Reference seconds count from the start of 2001 in UTC. 800,000,000 s is 9,259 days and 22,400 s,
// which gives May 9, 2026, 6:13:20 in the morning, the time the card test expects to read.
const Date kStart = Date::fromReferenceSeconds(800'000'000);

// Builds a chat task whose stored next run is exactly next. The schedule starts one day earlier,
// so next is itself a time of the daily series and not just any date. A next at or before kStart
// makes the task due, a later one makes it wait.
TessalScheduledTask dailyTask(const std::string& title, Date next, bool enabled = true) {
    TessalScheduledTaskContext context(
        std::nullopt, TessalScheduledTaskMode::chat,
        TessalScheduledModelSelection(std::nullopt, "qwen3", false, AgentEffort::automatic), std::nullopt);
    return TessalScheduledTask(Uuid::random(), TessalScheduledTaskDefinition(title, "Say good morning", context),
                               TessalTaskSchedule(next.addingSeconds(-kDay), TessalTaskRecurrence::daily, "UTC"),
                               TessalScheduledTaskProgress(enabled, next));
}

// One launched run as the hook saw it.
struct Launch {
    // A copy taken at launch, with lastRun already set to the running run. It does not follow
    // later changes, so tests read the outcome from the model or the file and use this copy for
    // the ids.
    TessalScheduledTask task;
    TessalRunHandle run;
    // Reports the end of the run to the model. Until it is called the task counts as active and no
    // other task starts.
    TessalScheduledTasksModel::Finish finish;
};

// The hooks set by makeModel capture this fixture, and each test keeps its model in a local
// variable, so the model is destroyed before the members its hooks use.
class ScheduledTasksModel : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Each call makes a new store on the same path, so a load through it shows what is in the file
    // and not what a model holds in memory.
    TessalScheduledTaskStore store() const { return TessalScheduledTaskStore(folder / "scheduled-tasks.json"); }
    // The file once the store writer has written what it was handed and its answers are in.
    std::vector<TessalScheduledTask> saved() const {
        // Both waits are needed, in this order: the first lets the writer finish, the second
        // delivers its answers on this thread. Without the second the model would not yet know
        // whether its write succeeded, and committedTerminalRunIDs would lag behind the file.
        store_writes::waitForPending();
        QCoreApplication::processEvents();
        return store().load();
    }

    // The model loads the file while it is being constructed, so a test has to save its tasks
    // before calling this.
    std::unique_ptr<TessalScheduledTasksModel> makeModel() {
        auto model = std::make_unique<TessalScheduledTasksModel>(store(), clock);
        // Reads allowed at each call, so a test can change the permission after the model is
        // built.
        model->canRun = [this] { return allowed; };
        model->execute = [this](const TessalScheduledTask& task, const TessalRunHandle& run,
                                TessalScheduledTasksModel::Finish finish) {
            // Only keeps the launch. The finish callback has to be moved into the list, since the
            // test calls it after this hook has returned.
            launches.push_back({task, run, std::move(finish)});
        };
        return model;
    }

    TessalScheduledTaskRunResult completed(const Launch& launch) const {
        // The second value ends up as the run's conversationID. The task's own id is passed there,
        // which lets the shutdown test tell it from the chat attached earlier.
        return {TessalScheduledTaskRunState::completed, launch.task.id, std::string("Scheduled task completed.")};
    }

    TemporaryDirectory folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStart);
    bool allowed = true;
    std::vector<Launch> launches;
};

TEST_F(ScheduledTasksModel, ARunLeftRunningIsRepairedOnceAndTheFileRewritten) {
    auto task = dailyTask("Morning note", kStart.addingSeconds(3600));
    // A file as it looks when the app closed in the middle of a run: the last run is still marked
    // as running, though no process works on it any more.
    task.progress.lastRun =
        TessalScheduledTaskRun(Uuid::random(), kStart.addingSeconds(-60), TessalScheduledTaskRunState::running,
                               TessalScheduledTaskRunOutput(kStart.addingSeconds(-50)));
    store().save({task});
    auto model = makeModel();
    ASSERT_EQ(model->tasks().size(), 1u);
    const auto run = *model->tasks()[0].progress.lastRun;
    EXPECT_EQ(run.state, TessalScheduledTaskRunState::interrupted);
    // The true end of the run is unknown, so the time of the repair, read from the model's clock,
    // is recorded as its end.
    EXPECT_EQ(run.output.finishedAt, kStart);
    EXPECT_EQ(run.output.detail, "Interrupted when Tessal closed. Review the result before running it again.");
    // The repair touches the run and not the schedule: the next run stays an hour away.
    EXPECT_EQ(model->tasks()[0].progress.nextRunAt, task.progress.nextRunAt);
    EXPECT_EQ(saved(), model->tasks());
    // A repaired run has reached an end state, but it was not finished by this model and is not
    // listed as committed.
    EXPECT_TRUE(model->committedTerminalRunIDs().empty());
    EXPECT_TRUE(model->isWritable());
}

TEST_F(ScheduledTasksModel, ADamagedFileLeavesAnEmptyReadOnlyModelAndTheFileAsItWas) {
    // The first text is given its length of 13 because it holds a zero byte, at which a plain C
    // string would stop. The second starts with bytes that are not valid UTF-8. The third is
    // 5,242,880 blanks, which hold no JSON value.
    for (const std::string& damaged :
         {std::string("{\"tasks\":[\0]}", 13), std::string("\xff\xfe not json"), std::string(5 * 1024 * 1024, ' ')}) {
        { std::ofstream(folder / "scheduled-tasks.json", std::ios::binary) << damaged; }
        // The stream above lives in a scope of its own, so its bytes are flushed and the file is
        // closed before the model reads it.
        auto model = makeModel();
        EXPECT_TRUE(model->tasks().empty());
        EXPECT_FALSE(model->isWritable());
        EXPECT_TRUE(model->errorMessage()->starts_with(
            "Scheduled tasks could not be loaded. The original file has been preserved. "));
        EXPECT_FALSE(model->save(dailyTask("New", kStart.addingSeconds(60))));
        model->start();
        EXPECT_TRUE(launches.empty());
        // Compared byte for byte after a refused save and a start, since the error message
        // promises that the original is preserved.
        EXPECT_EQ(readFile(folder / "scheduled-tasks.json"), damaged);
    }
}

// A task whose zone this computer does not know: the sheet names the task and the zone
// and says what can be done, on a sheet that offers nothing to choose.
TEST_F(ScheduledTasksModel, AnUnknownZoneIsNamedWithItsTaskAndWhatToDo) {
    auto task = dailyTask("Zone gone", kStart.addingSeconds(60));
    store().save({task});
    // Starts from a file the store wrote itself and changes a single value, so the zone is the one
    // thing left for the load to object to.
    auto stored = json::parse(readFile(folder / "scheduled-tasks.json"));
    stored["tasks"][0]["schedule"]["timeZoneIdentifier"] = "Mars/Olympus";
    { std::ofstream(folder / "scheduled-tasks.json", std::ios::binary) << json::writeCompactSorted(stored); }
    auto model = makeModel();
    EXPECT_FALSE(model->isWritable());
    EXPECT_EQ(model->errorMessage(),
              "Scheduled tasks could not be loaded. The original file has been preserved. The task \u201CZone "
              "gone\u201D uses the time zone \u201CMars/Olympus\u201D, which this computer does not know. Correct "
              "the zone in scheduled-tasks.json or update the system\u2019s time zone data, then open Tessal again.");
}

TEST_F(ScheduledTasksModel, AnOverdueTaskRunsOnceAtStartWithItsStoredDueTime) {
    // Three daily times and 100 s have passed, so a model that made up for missed days would
    // launch more than once.
    const Date due = kStart.addingSeconds(-3 * kDay - 100);
    store().save({dailyTask("Morning note", due)});
    auto model = makeModel();
    model->start();
    ASSERT_EQ(launches.size(), 1u);
    const auto& run = *launches[0].task.progress.lastRun;
    // The run keeps the time it was due, not the time it was launched.
    EXPECT_EQ(run.scheduledAt, due);
    EXPECT_EQ(run.state, TessalScheduledTaskRunState::running);
    // The next run is counted from the launch, not made up one missed day at a time.
    EXPECT_GT(*model->tasks()[0].progress.nextRunAt, kStart);
    // Daily steps from the due time reach kStart minus 100 s, and the next one is kStart plus
    // 86,300 s, which lies inside these bounds.
    EXPECT_LE(*model->tasks()[0].progress.nextRunAt, kStart.addingSeconds(kDay));
    // Nothing starts here: the first run is still active and the next one lies in the future.
    model->tick();
    EXPECT_EQ(launches.size(), 1u);
    model->shutdown();
    launches[0].finish({TessalScheduledTaskRunState::stopped, std::nullopt, std::nullopt});
}

TEST_F(ScheduledTasksModel, TwoTasksDueAtOneInstantRunInListOrder) {
    const Date due = kStart.addingSeconds(-10);
    auto first = dailyTask("First", due);
    auto second = dailyTask("Second", due);
    store().save({first, second});
    auto model = makeModel();
    model->tick();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].task.id, first.id);
    // The second task is overdue as well, but one run at a time is the rule, so it has to wait for
    // finish.
    model->tick();
    EXPECT_EQ(launches.size(), 1u);
    launches[0].finish(completed(launches[0]));
    // The first task's next run has moved a day ahead, so the second is now the one that is due.
    model->tick();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].task.id, second.id);
    launches[1].finish(completed(launches[1]));
}

TEST_F(ScheduledTasksModel, SavingAnEditedTaskMovesItToTheEndAndKeepsItsRuns) {
    auto first = dailyTask("First", kStart.addingSeconds(600));
    auto second = dailyTask("Second", kStart.addingSeconds(900));
    store().save({first, second});
    auto model = makeModel();
    first.definition.title = "First, edited";
    {
        // Shown at once, written by the store writer: never on the main thread.
        HeldStoreWrites held;
        // Saving a task whose id is already in the list replaces the entry and puts it last. While
        // the writer is held, the model shows the new title and the file still has the old one.
        ASSERT_TRUE(model->save(first));
        // Loads directly instead of through saved(), which would wait for the very write that is
        // being held back.
        EXPECT_EQ(store().load()[0].definition.title, "First") << "not written while the writer is held";
    }
    ASSERT_EQ(model->tasks().size(), 2u);
    EXPECT_EQ(model->tasks()[0].id, second.id);
    EXPECT_EQ(model->tasks()[1].definition.title, "First, edited");
    // An unchanged schedule keeps the stored next run.
    EXPECT_EQ(model->tasks()[1].progress.nextRunAt, kStart.addingSeconds(600));
    // The guard has gone out of scope by now, so the writer can run and the file catches up with
    // the list in memory.
    EXPECT_EQ(saved(), model->tasks());
}

TEST_F(ScheduledTasksModel, AOnceTaskIsDisabledWhenItLaunches) {
    auto task = dailyTask("Once", kStart.addingSeconds(3600));
    task.schedule = TessalTaskSchedule(kStart.addingSeconds(3600), TessalTaskRecurrence::once, "UTC");
    store().save({task});
    auto model = makeModel();
    // Started by hand an hour before its time, which still uses up the single run of the task.
    model->runNow(task.id);
    ASSERT_EQ(launches.size(), 1u);
    // Checked before finish: the task is turned off by the launch and not by the outcome, so it
    // cannot become due again while it runs.
    EXPECT_FALSE(model->tasks()[0].progress.isEnabled);
    EXPECT_FALSE(model->tasks()[0].progress.nextRunAt);
    launches[0].finish(completed(launches[0]));
    const auto card = TessalScheduledTaskCard::fields(model->tasks()[0], std::nullopt, "en");
    // The task is disabled, yet the card says how the run ended and not Paused, and it offers no
    // resume because there is no run to resume.
    EXPECT_EQ(card["status"].toString(), "Completed");
    EXPECT_EQ(card["nextRun"].toString(), "No upcoming run");
    EXPECT_FALSE(card["showsPauseResume"].toBool());
}

// A card reads its title and prompt on its lines as every row shows outside text: line
// separators as spaces, no override that could turn a word around.
TEST_F(ScheduledTasksModel, ACardShowsItsTitleAndPromptOnLinesOfTheirOwn) {
    // U+2028 is a line separator and becomes a space, so the two words do not run together.
    auto task = dailyTask("Harbour\u2028pilots", kStart.addingSeconds(3600));
    // U+202E reverses the display of the text up to U+202C. Both are dropped without a space in
    // their place, while the paragraph separator U+2029 turns into one.
    task.definition.prompt = "Check the \u202Eevil\u202C list\u2029today";
    const auto card = TessalScheduledTaskCard::fields(task, std::nullopt, "en");
    EXPECT_EQ(card["title"].toString(), QStringLiteral("Harbour pilots"));
    EXPECT_EQ(card["prompt"].toString(), QStringLiteral("Check the evil list today"));
}

TEST_F(ScheduledTasksModel, ARunsOutcomeKeepsItsKeyAndShowsInTheLanguageOfTheMoment) {
    auto task = dailyTask("Morning note", kStart.addingSeconds(-1));
    auto other = dailyTask("Evening note", kStart.addingSeconds(-1));
    store().save({task, other});
    auto model = makeModel();
    model->runNow(task.id);
    ASSERT_EQ(launches.size(), 1u);
    launches[0].finish(completed(launches[0]));
    model->runNow(other.id);
    ASSERT_EQ(launches.size(), 2u);
    // The detail is free text from a server, with no known sentence behind it, so it gets no key
    // and cannot be translated later.
    launches[1].finish({TessalScheduledTaskRunState::failed, other.id, std::string("HTTP 500: the server's words")});
    const auto stored = saved();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].progress.lastRun->output.detail, "Scheduled task completed.");
    // The hook passed only the state and the English sentence. The model added the key, and the
    // card looks up the translation by it.
    EXPECT_EQ(stored[0].progress.lastRun->output.detailKey, "completed");
    EXPECT_EQ(stored[1].progress.lastRun->output.detailKey, std::nullopt);

    // The same run without its key, as a file has it that was written with the sentence alone. The
    // card then shows the English sentence in every language.
    auto older = stored[0];
    older.progress.lastRun->output.detailKey.reset();
    const std::vector<std::pair<std::string, std::string>> languages = {{"tr", "Zamanlanmış görev tamamlandı."},
                                                                        {"uk", "Заплановане завдання виконано."},
                                                                        {"en", "Scheduled task completed."}};
    const auto defaults = UserDefaults::inMemory();
    // The standard defaults are shared by the whole process, so they are put back after the loop.
    // A fatal assertion between the two calls would return early and leave them set for later
    // tests.
    UserDefaults::setStandard(defaults);
    for (const auto& [language, sentence] : languages) {
        defaults->setString("TessalLanguage", language);
        EXPECT_EQ(TessalScheduledTaskCard::fields(stored[0], std::nullopt, language)["detail"].toString().toStdString(),
                  sentence)
            << language;
        // A server's words and an older file's sentence are shown as stored.
        EXPECT_EQ(TessalScheduledTaskCard::fields(stored[1], std::nullopt, language)["detail"].toString(),
                  "HTTP 500: the server's words");
        EXPECT_EQ(TessalScheduledTaskCard::fields(older, std::nullopt, language)["detail"].toString(),
                  "Scheduled task completed.");
    }
    UserDefaults::setStandard(nullptr);
}

TEST_F(ScheduledTasksModel, TheEndOfARunIsWrittenAfterTheShutDownAsStopped) {
    auto task = dailyTask("Morning note", kStart.addingSeconds(-1));
    store().save({task});
    auto model = makeModel();
    model->tick();
    ASSERT_EQ(launches.size(), 1u);
    const Uuid chat = Uuid::random();
    // The run id has to be that of the active run, and attaching works just as long as the model
    // is not shutting down.
    EXPECT_TRUE(model->attachConversation(chat, launches[0].task.progress.lastRun->id));
    EXPECT_TRUE(model->reviewableRun());
    model->shutdown();
    EXPECT_TRUE(launches[0].run.isCancelled());
    EXPECT_FALSE(model->reviewableRun());
    EXPECT_FALSE(model->attachConversation(chat, launches[0].task.progress.lastRun->id));
    // The hook reports completed, but the shutdown came first and decides what is recorded, both
    // as state and as sentence.
    launches[0].finish(completed(launches[0]));
    const auto stored = saved();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].progress.lastRun->state, TessalScheduledTaskRunState::stopped);
    EXPECT_EQ(stored[0].progress.lastRun->output.detail, "Stopped. Review any completed edits before running again.");
    // This id comes from the reported result and replaces the chat attached before.
    EXPECT_EQ(stored[0].progress.lastRun->output.conversationID, launches[0].task.id);
    EXPECT_FALSE(model->activeTaskID());
    EXPECT_TRUE(model->committedTerminalRunIDs().empty());
}

TEST_F(ScheduledTasksModel, AFailedEndWriteKeepsTheOutcomeAndMakesTheModelReadOnly) {
    auto first = dailyTask("First", kStart.addingSeconds(-1));
    auto second = dailyTask("Second", kStart.addingSeconds(-1));
    store().save({first, second});
    auto model = makeModel();
    model->tick();
    ASSERT_EQ(launches.size(), 1u);
    // The store's folder becomes a file: every write fails from now on (once the run's
    // start is written).
    store_writes::waitForPending();
    // Waiting first matters: a start still on its way would fail here and make the model read-only
    // before the run ends, which is a different case.
    std::filesystem::remove_all(folder.path());
    { std::ofstream(folder.path()) << "not a folder"; }
    launches[0].finish(completed(launches[0]));
    // The outcome is in memory and the task is released at once. The failure of the write is not
    // known until its answer is delivered below.
    EXPECT_EQ(model->tasks()[0].progress.lastRun->state, TessalScheduledTaskRunState::completed);
    EXPECT_FALSE(model->activeTaskID());
    store_writes::waitForPending();
    QCoreApplication::processEvents();  // the write's answer
    EXPECT_FALSE(model->isWritable());
    EXPECT_TRUE(model->errorMessage()->starts_with("Scheduled tasks could not be saved."));
    EXPECT_TRUE(model->committedTerminalRunIDs().empty());
    // The second task is due, no run is active and canRun allows it, so the lost ability to write
    // is what keeps it from starting.
    model->tick();
    EXPECT_EQ(launches.size(), 1u);
    std::filesystem::remove(folder.path());
    // Puts a folder back at the path before the fixture is torn down.
    std::filesystem::create_directory(folder.path());
}

TEST_F(ScheduledTasksModel, RefusalsGoToTheErrorLine) {
    auto task = dailyTask("Morning note", kStart.addingSeconds(-1));
    auto other = dailyTask("Other", kStart.addingSeconds(600));
    store().save({task, other});
    auto model = makeModel();
    QSignalSpy changed(model.get(), &TessalScheduledTasksModel::changed);
    model->tick();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_GT(changed.count(), 0);
    model->remove(task.id);
    EXPECT_EQ(model->errorMessage(), "Stop the running task before editing or removing it.");
    // Saving the running task is refused even though nothing in it was changed.
    EXPECT_FALSE(model->save(task));
    model->runNow(other.id);
    EXPECT_EQ(model->errorMessage(), "A task is already running. Try again when it finishes.");
    EXPECT_EQ(launches.size(), 1u);
    // Another task may change during the run; a commit clears the line.
    model->setEnabled(false, other.id);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->tasks()[1].progress.isEnabled);
    // Only the running run may attach its chat.
    EXPECT_FALSE(model->attachConversation(Uuid::random(), Uuid::random()));
    launches[0].finish(completed(launches[0]));
    EXPECT_FALSE(model->committedTerminalRunIDs().contains(model->tasks()[0].progress.lastRun->id))
        << "committed once written";
    // Called for its waiting, the loaded tasks are not used. Once the answer is in, the run's id
    // joins the committed ones.
    saved();
    EXPECT_TRUE(model->committedTerminalRunIDs().contains(model->tasks()[0].progress.lastRun->id));
    allowed = false;
    // No run is active any more. This refusal comes from canRun, and the model words it the same
    // way.
    model->runNow(other.id);
    EXPECT_EQ(model->errorMessage(), "A task is already running. Try again when it finishes.");
}

TEST_F(ScheduledTasksModel, AStopBeforeTheRunsFirstStepEndsItStopped) {
    store().save({dailyTask("Morning note", kStart.addingSeconds(-1))});
    auto model = makeModel();
    model->tick();
    ASSERT_EQ(launches.size(), 1u);
    // Stopping cancels the handle, but the run is not over until the hook calls finish.
    model->stop();
    EXPECT_TRUE(launches[0].run.isCancelled());
    EXPECT_FALSE(model->reviewableRun());
    // Whatever the hook reports, a stopped run is recorded as stopped.
    launches[0].finish(completed(launches[0]));
    EXPECT_EQ(model->tasks()[0].progress.lastRun->state, TessalScheduledTaskRunState::stopped);
    // A stop the user asked for is an outcome, not an error, so the error line stays empty.
    EXPECT_TRUE(model->errorMessage() == std::nullopt);
}

// The card as each phase of a task shows it.
TEST(ScheduledTaskCard, EachPhaseShowsItsStatusNextRunAndButtons) {
    ensureQtApplication();
    const Date next = Date::fromReferenceSeconds(800'000'000);
    // One task serves all the rows. It has no last run, so its status depends on whether it is
    // enabled, and its next run stays stored even while it is paused.
    auto task = dailyTask("Morning note", next);
    struct Row {
        const char* name;
        bool enabled;
        bool active;
        const char* status;
        const char* nextRun;
        bool pauseResume;
        const char* pauseLabel;
    };
    // A paused task shows Paused in place of its stored date. A running one hides the button,
    // although its label is still filled in. U+202F is the narrow no-break space before AM.
    const Row rows[] = {
        {"waiting", true, false, "Ready", "May 9, 2026, 6:13\u202FAM", true, "Pause"},
        {"paused", false, false, "Paused", "Paused", true, "Resume"},
        {"running", true, true, "Ready", "May 9, 2026, 6:13\u202FAM", false, "Pause"},
    };
    for (const auto& row : rows) {
        task.progress.isEnabled = row.enabled;
        const auto card =
            TessalScheduledTaskCard::fields(task, row.active ? std::optional(task.id) : std::nullopt, "en");
        EXPECT_EQ(card["status"].toString().toStdString(), row.status) << row.name;
        EXPECT_EQ(card["nextRun"].toString().toStdString(), row.nextRun) << row.name;
        EXPECT_EQ(card["showsPauseResume"].toBool(), row.pauseResume) << row.name;
        EXPECT_EQ(card["pauseResume"].toString().toStdString(), row.pauseLabel) << row.name;
        EXPECT_EQ(card["isActive"].toBool(), row.active) << row.name;
    }
    // A one-time task that runs has turned itself off and has no next run: it is not paused.
    auto once = task;
    once.schedule.recurrence = TessalTaskRecurrence::once;
    once.progress.isEnabled = false;
    once.progress.nextRunAt.reset();
    once.progress.lastRun = TessalScheduledTaskRun(Uuid::random(), next, TessalScheduledTaskRunState::running,
                                                   TessalScheduledTaskRunOutput(next));
    // Disabled like the paused row, but without a next run, so the card must tell the two apart by
    // more than isEnabled.
    const auto running = TessalScheduledTaskCard::fields(once, once.id, "en");
    EXPECT_EQ(running["nextRun"].toString().toStdString(), "No upcoming run");
    EXPECT_FALSE(running["showsPauseResume"].toBool());
    // A stored zone that names nothing is shown as stored; dates fall back to the system's zone.
    task.schedule.timeZoneIdentifier = "R&D<b>";
    // The characters that mean something in HTML come back unescaped, so whoever displays this
    // value has to treat it as plain text.
    EXPECT_EQ(TessalScheduledTaskCard::fields(task, std::nullopt, "en")["timeZone"].toString(), "R&D<b>");
}

}  // namespace
}  // namespace tessal::test
