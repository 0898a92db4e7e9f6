/*
 * Checks the rules for scheduled tasks: which records pass validation, how a title is taken from a
 * text, how records compare, and how a task moves from due to started to ended. The cases begin
 * from a small valid task and change only what they are about, so the result points to that
 * change. Run functions take a task and hand back a changed one, which the tests pass on to the
 * next step. Time comes from a manual clock counted in seconds from the reference date, so
 * expected dates are exact numbers. A run is tied to its later updates by its id, read from the
 * task after the start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "Platform/Clock.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"
#include "TessalCore/Schedules/TessalScheduledTaskRuns.h"

namespace tessal {
namespace {

using TaskErrorKind = TessalScheduledTaskError::Kind;

// Seconds in a day, as a double because dates are built from fractional reference seconds.
// Multiples of it fall on midnight only in a zone without clock changes, which is why the daily
// tests use UTC.
constexpr double kDay = 86400;

// The valid base for the other cases: a chat task that runs once, enabled, with its next run
// exactly at its start of 1000. Each call draws a new random id, so two separate calls give tasks
// that differ; copy one task where equality matters.
TessalScheduledTask sampleTask() {
    TessalScheduledModelSelection model(std::nullopt, "llama3", false, AgentEffort::balanced);
    TessalScheduledTaskContext context(std::nullopt, TessalScheduledTaskMode::chat, model, std::nullopt);
    TessalScheduledTaskDefinition definition("Morning brief", "Summarise the news.", context);
    TessalTaskSchedule schedule(Date::fromReferenceSeconds(1000), TessalTaskRecurrence::once, "Europe/Berlin");
    return TessalScheduledTask(Uuid::random(), definition, schedule,
                               TessalScheduledTaskProgress(true, Date::fromReferenceSeconds(1000)));
}

// Builds texts whose character count differs from their byte count. For example, 160 copies of e
// with a combining accent are 160 visible characters but 320 code points and 480 bytes, which
// shows which unit a limit is counted in.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string out;
    for (std::size_t index = 0; index < count; ++index) out += piece;
    return out;
}

// Turns the outcome of validation into a value a table can compare: empty means accepted. Only the
// task error is caught, so another kind of exception leaves this helper and fails the test instead
// of passing for a refusal.
std::optional<TaskErrorKind> validationKind(const TessalScheduledTask& task) {
    try {
        task.validated();
        return std::nullopt;
    } catch (const TessalScheduledTaskError& error) {
        return error.kind();
    }
}

// Uses one time for both the scheduled and the actual start, so a start that is not finite spoils
// both fields. The state stays running even when an end is given; validation accepts that
// combination, as the case with equal start and end shows.
TessalScheduledTaskRun runStartedAt(double startedAt, std::optional<double> finishedAt = std::nullopt) {
    TessalScheduledTaskRunOutput output(Date::fromReferenceSeconds(startedAt));
    if (finishedAt) output.finishedAt = Date::fromReferenceSeconds(*finishedAt);
    return TessalScheduledTaskRun(Uuid::random(), Date::fromReferenceSeconds(startedAt),
                                  TessalScheduledTaskRunState::running, output);
}

// In the order the checks run, so that each row fails at its own step.
TEST(ScheduledTaskValidation, ChecksInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::function<void(TessalScheduledTask&)> change;
        std::optional<TaskErrorKind> expected;
    };
    // An agent task needs a workspace folder as well as the mode. Setting both here leaves the
    // prompt length as the one thing the agent rows vary.
    auto agent = [](TessalScheduledTask& task) {
        task.definition.context.mode = TessalScheduledTaskMode::agent;
        task.definition.context.workspacePath = "/home/user/project";
    };
    // Limits are tested in pairs, the last accepted value and the first refused one. Titles are
    // measured after trimming: 160 letters with two spaces before and two after still pass.
    // Prompts have a byte limit and, for agent and plan, a character limit too. The row with 3000
    // thumbs is a chat within any character count used here, yet each thumb with its skin tone
    // takes 8 bytes, so 24000 bytes exceed 12000.
    const std::vector<Case> cases = {
        {"valid", [](auto&) {}, std::nullopt},
        {"schedule before title",
         [=](auto& t) {
             // Two faults at once: the title alone would give invalidTask, so getting
             // invalidSchedule proves that the schedule is checked first.
             t.schedule.startsAt = Date::fromReferenceSeconds(nan);
             t.definition.title = "";
         },
         TaskErrorKind::invalidSchedule},
        {"unknown zone", [](auto& t) { t.schedule.timeZoneIdentifier = "Mars/Olympus"; },
         TaskErrorKind::invalidSchedule},
        {"infinite start", [=](auto& t) { t.schedule.startsAt = Date::fromReferenceSeconds(infinity); },
         TaskErrorKind::invalidSchedule},
        {"title of spaces", [](auto& t) { t.definition.title = "   "; }, TaskErrorKind::invalidTask},
        {"title 160 in spaces", [](auto& t) { t.definition.title = "  " + std::string(160, 'a') + " \u3000"; },
         std::nullopt},
        {"title 161", [](auto& t) { t.definition.title = std::string(161, 'a'); }, TaskErrorKind::invalidTask},
        {"title 160 combining pairs", [](auto& t) { t.definition.title = repeated("e\u0301", 160); }, std::nullopt},
        {"title 161 combining pairs", [](auto& t) { t.definition.title = repeated("e\u0301", 161); },
         TaskErrorKind::invalidTask},
        {"title with tab", [](auto& t) { t.definition.title = "Morning\tbrief"; }, TaskErrorKind::invalidTask},
        {"title with line break", [](auto& t) { t.definition.title = "Morning brief\n"; }, TaskErrorKind::invalidTask},
        {"title with joined emoji", [](auto& t) { t.definition.title = "Team \U0001F468\u200D\U0001F469"; },
         std::nullopt},
        {"title with a skin tone before the joiner",
         [](auto& t) { t.definition.title = "\U0001F469\U0001F3FD\u200D\U0001F4BB at work"; }, std::nullopt},
        {"title with a flag's tags",
         [](auto& t) {
             // The flag is a base emoji, a run of tag characters and the closing tag U+E007F. Tags
             // are accepted only as such a whole sequence; the rows below drop the base or the
             // closing tag and are refused.
             t.definition.title = "Trip \U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
         },
         std::nullopt},
        {"title of 160 joined emoji", [](auto& t) { t.definition.title = repeated("\U0001F468\u200D\U0001F4BB", 160); },
         std::nullopt},
        {"title with a joiner between letters", [](auto& t) { t.definition.title = "Mor\u200Dning"; },
         TaskErrorKind::invalidTask},
        {"title with a joiner after the last emoji", [](auto& t) { t.definition.title = "\U0001F468\u200D"; },
         TaskErrorKind::invalidTask},
        {"title with tags without their flag", [](auto& t) { t.definition.title = "a\U000E0067\U000E007F"; },
         TaskErrorKind::invalidTask},
        {"title with a flag's tags left open", [](auto& t) { t.definition.title = "\U0001F3F4\U000E0067\U000E0062"; },
         TaskErrorKind::invalidTask},
        {"title with right-to-left override", [](auto& t) { t.definition.title = "evil\u202Etxt"; },
         TaskErrorKind::invalidTask},
        {"title with zero-width space", [](auto& t) { t.definition.title = "Morn\u200Bing"; },
         TaskErrorKind::invalidTask},
        {"title with byte order mark", [](auto& t) { t.definition.title = "\uFEFFMorning"; },
         TaskErrorKind::invalidTask},
        {"title with soft hyphen", [](auto& t) { t.definition.title = "Morn\u00ADing"; }, TaskErrorKind::invalidTask},
        {"prompt of white space", [](auto& t) { t.definition.prompt = " \n\t\u0085\u2029"; },
         TaskErrorKind::invalidTask},
        {"prompt 12000 bytes", [](auto& t) { t.definition.prompt = std::string(12000, 'p'); }, std::nullopt},
        {"prompt 12001 bytes", [](auto& t) { t.definition.prompt = std::string(12001, 'p'); },
         TaskErrorKind::invalidTask},
        {"model 1024 bytes", [](auto& t) { t.definition.context.model.model = std::string(1024, 'm'); }, std::nullopt},
        {"model 1025 bytes", [](auto& t) { t.definition.context.model.model = std::string(1025, 'm'); },
         TaskErrorKind::invalidTask},
        {"model of spaces, automatic",
         [](auto& t) {
             // Automatic selection does not excuse a blank model name: the name is still required
             // to hold something other than spaces.
             t.definition.context.model.model = "  ";
             t.definition.context.model.automaticallySelect = true;
         },
         TaskErrorKind::invalidTask},
        {"chat 4000 characters", [](auto& t) { t.definition.prompt = std::string(4000, 'p'); }, std::nullopt},
        {"agent 4000 characters",
         [&](auto& t) {
             agent(t);
             t.definition.prompt = std::string(4000, 'p');
         },
         TaskErrorKind::invalidTask},
        {"plan 4000 characters",
         [&](auto& t) {
             agent(t);
             // Must come after the call to agent, which writes the mode too. In the other order
             // this row would test agent a second time and leave plan without a case.
             t.definition.context.mode = TessalScheduledTaskMode::plan;
             t.definition.prompt = std::string(4000, 'p');
         },
         TaskErrorKind::invalidTask},
        {"agent 3000 characters",
         [&](auto& t) {
             agent(t);
             // Exactly at the agent limit. The same text with 4000 characters passes in chat and
             // fails in agent and plan, so the limit depends on the mode.
             t.definition.prompt = std::string(3000, 'p');
         },
         std::nullopt},
        {"3000 characters over 12000 bytes",
         [](auto& t) { t.definition.prompt = repeated("\U0001F44D\U0001F3FD", 3000); }, TaskErrorKind::invalidTask},
        {"agent without folder",
         [](auto& t) {
             // A project path does not stand in for the workspace folder: with only the former
             // set, agent mode is refused.
             t.definition.context.mode = TessalScheduledTaskMode::agent;
             t.definition.context.projectPath = "/p";
         },
         TaskErrorKind::invalidTask},
        {"chat without paths", [](auto& t) { t.definition.context.workspacePath.reset(); }, std::nullopt},
        {"tilde path", [](auto& t) { t.definition.context.workspacePath = "~/project"; }, TaskErrorKind::invalidTask},
        {"relative path", [](auto& t) { t.definition.context.workspacePath = "project"; }, TaskErrorKind::invalidTask},
        {"empty path", [](auto& t) { t.definition.context.projectPath = ""; }, TaskErrorKind::invalidTask},
        {"path 4096 bytes", [](auto& t) { t.definition.context.workspacePath = "/" + std::string(4095, 'x'); },
         std::nullopt},
        {"path 4097 bytes", [](auto& t) { t.definition.context.projectPath = "/" + std::string(4096, 'x'); },
         TaskErrorKind::invalidTask},
        {"path with line break", [](auto& t) { t.definition.context.workspacePath = "/a\nb"; },
         TaskErrorKind::invalidTask},
        {"next run at start", [](auto& t) { t.progress.nextRunAt = t.schedule.startsAt; }, std::nullopt},
        {"next run before start", [](auto& t) { t.progress.nextRunAt = t.schedule.startsAt.addingSeconds(-1); },
         TaskErrorKind::invalidTask},
        {"next run not finite", [=](auto& t) { t.progress.nextRunAt = Date::fromReferenceSeconds(nan); },
         TaskErrorKind::invalidTask},
        {"no next run", [](auto& t) { t.progress.nextRunAt.reset(); }, std::nullopt},
        {"running without end", [](auto& t) { t.progress.lastRun = runStartedAt(500); }, std::nullopt},
        {"end before start", [](auto& t) { t.progress.lastRun = runStartedAt(500, 499); }, TaskErrorKind::invalidTask},
        {"end equal to start", [](auto& t) { t.progress.lastRun = runStartedAt(500, 500); }, std::nullopt},
        {"end not finite", [=](auto& t) { t.progress.lastRun = runStartedAt(500, infinity); },
         TaskErrorKind::invalidTask},
        {"start not finite", [=](auto& t) { t.progress.lastRun = runStartedAt(nan); }, TaskErrorKind::invalidTask},
        {"scheduled not finite",
         [=](auto& t) {
             // Begins with a run that passes and then spoils only the scheduled time. The row
             // before it cannot show this check, because there both times are NaN. The run's start
             // of 500 lies before the schedule's start of 1000, which validation allows.
             t.progress.lastRun = runStartedAt(500);
             t.progress.lastRun->scheduledAt = Date::fromReferenceSeconds(nan);
         },
         TaskErrorKind::invalidTask},
        {"detail 65536 bytes",
         [](auto& t) {
             // The limit on the detail is 65536 bytes, and the run is otherwise valid, so the
             // length alone decides this row and the next.
             t.progress.lastRun = runStartedAt(500);
             t.progress.lastRun->output.detail = std::string(65536, 'd');
         },
         std::nullopt},
        {"detail 65537 bytes",
         [](auto& t) {
             t.progress.lastRun = runStartedAt(500);
             t.progress.lastRun->output.detail = std::string(65537, 'd');
         },
         TaskErrorKind::invalidTask},
        {"start in the past", [](auto& t) { t.schedule.startsAt = Date::fromReferenceSeconds(-1e9); }, std::nullopt},
    };
    for (const auto& row : cases) {
        // A new task for each row keeps one row's change out of the next. The row name in the
        // message tells which case failed, as the loop shares a single expectation.
        auto task = sampleTask();
        row.change(task);
        EXPECT_EQ(validationKind(task), row.expected) << row.name;
    }
}

TEST(ScheduledTaskValidation, ReturnsTheTaskUnchanged) {
    auto task = sampleTask();
    task.definition.title = "Morning brief   ";
    // Binds by reference, since the address is compared next: validation returns the very object
    // it was given, not a copy. The trailing spaces remain, so trimming serves the check alone and
    // callers still hold the title as it was typed.
    const auto& validated = task.validated();
    EXPECT_EQ(&validated, &task);
    EXPECT_EQ(validated.definition.title, "Morning brief   ");
}

// A title taken from a chat or a prompt drops what the title rule refuses, keeps an
// emoji's joiners and flag tags, and always passes the rule unless nothing is left.
TEST(ScheduledTaskDefinition, ATitleTakenFromATextDropsWhatTheRuleRefuses) {
    const std::string flag = "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F";
    // Line breaks and tabs become spaces, while direction marks, zero-width spaces and stray
    // joiners vanish without leaving a gap. The last row shows the order: without its mark the
    // text is 159 letters, a space and b, 161 characters; cutting at 160 leaves a space at the
    // end, and trimming after the cut gives 159 letters.
    const std::pair<std::string, std::string> rows[] = {
        {"Morning news", "Morning news"},
        {"Plan \u202Egnirts\u202C today", "Plan gnirts today"},
        {"\u05EA\u05D6\u05DB\u05D5\u05E8\u05EA \u200F1", "\u05EA\u05D6\u05DB\u05D5\u05E8\u05EA 1"},
        {"Summarise\nthe\tnews\r\n", "Summarise the news"},
        {"  \u200B\u200E  ", ""},
        {"Coder \U0001F468\u200D\U0001F4BB " + flag, "Coder \U0001F468\u200D\U0001F4BB " + flag},
        {"stray\u200Djoiner", "strayjoiner"},
        {std::string(170, 'a'), std::string(160, 'a')},
        {std::string(159, 'a') + " \u200Fb", std::string(159, 'a')},
    };
    for (const auto& [from, title] : rows) {
        EXPECT_EQ(TessalScheduledTaskDefinition::titleFrom(from), title) << from;
        // A text with nothing usable gives an empty title rather than a substitute. Validation
        // refuses a blank title, so a caller has to handle this result itself.
        if (title.empty()) continue;
        TessalScheduledTask task = sampleTask();
        task.definition.title = TessalScheduledTaskDefinition::titleFrom(from);
        EXPECT_NO_THROW(task.validated()) << from;
    }
}

TEST(ScheduledTaskRecords, TextsCompareByCanonicalEquivalence) {
    auto composed = sampleTask();
    // Copied before the titles are set, so both tasks share the same random id and the title is
    // the only difference. The two spellings take 5 and 6 bytes, so a plain byte comparison would
    // call them unequal.
    auto decomposed = composed;
    composed.definition.title = "Caf\u00E9";
    decomposed.definition.title = "Cafe\u0301";
    EXPECT_EQ(composed, decomposed);
    // Equivalence covers different encodings of the same letter, not a missing accent.
    decomposed.definition.title = "Cafe";
    EXPECT_NE(composed, decomposed);
}

TEST(ScheduledTaskRecords, RawValuesAreExact) {
    // Reading a raw value is case-sensitive, and an unknown spelling gives an empty result instead
    // of a default.
    EXPECT_EQ(tessalScheduledTaskModeFromRaw("plan"), TessalScheduledTaskMode::plan);
    EXPECT_EQ(tessalScheduledTaskModeFromRaw("Plan"), std::nullopt);
    EXPECT_EQ(tessalScheduledTaskRunStateFromRaw("Running"), std::nullopt);
    EXPECT_EQ(tessalScheduledTaskRunStateFromRaw("interrupted"), TessalScheduledTaskRunState::interrupted);
    // Pins the order of the list: code that shows or indexes the modes sees agent first.
    EXPECT_EQ(allTessalScheduledTaskModes[0], TessalScheduledTaskMode::agent);
    // The validation rows write these limits as plain numbers, so a changed limit has to be
    // changed there as well.
    EXPECT_EQ(TessalScheduledTaskLimits::promptBytes, 12000u);
    EXPECT_EQ(TessalScheduledTaskLimits::agentPromptCharacters, 3000u);
}

// A daily task at midnight UTC, started at the reference date.
TessalScheduledTask dailyTask() {
    auto task = sampleTask();
    task.schedule = TessalTaskSchedule(Date::fromReferenceSeconds(0), TessalTaskRecurrence::daily, "UTC");
    // The next run is reset along with the schedule. The one from the sample task, at 1000
    // seconds, would not fall on midnight.
    task.progress = TessalScheduledTaskProgress(true, Date::fromReferenceSeconds(0));
    return task;
}

TEST(ScheduledTaskRuns, NewTaskIsDueAtItsStartOrItsNextRun) {
    ManualClock clock(Date::fromReferenceSeconds(10 * kDay + 3600));
    // The extra 5 seconds show that a start still ahead becomes the next run exactly, without
    // rounding to a day.
    TessalTaskSchedule ahead(Date::fromReferenceSeconds(20 * kDay + 5), TessalTaskRecurrence::once, "UTC");
    auto progress = TessalScheduledTaskRuns::newProgress(ahead, clock);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isEnabled);
    EXPECT_EQ(progress->nextRunAt, ahead.startsAt);
    EXPECT_FALSE(progress->lastRun);

    // The start at day 0 has passed and the clock stands one hour into day 10, so the next run is
    // the first midnight after now, day 11. A one-time task has no later occurrence, so the past
    // start below yields no progress at all.
    EXPECT_EQ(TessalScheduledTaskRuns::newProgress(dailyTask().schedule, clock)->nextRunAt,
              Date::fromReferenceSeconds(11 * kDay));
    TessalTaskSchedule past(Date::fromReferenceSeconds(kDay), TessalTaskRecurrence::once, "UTC");
    EXPECT_FALSE(TessalScheduledTaskRuns::newProgress(past, clock));
}

TEST(ScheduledTaskRuns, OverdueDailyTaskRunsOnceAndMovesPastNow) {
    auto task = dailyTask();
    // Midnights 7, 8, 9 and 10 have all passed by the time of the clock. They are made up for by a
    // single run, which keeps day 7 as its scheduled time, and the next run jumps to day 11.
    task.progress.nextRunAt = Date::fromReferenceSeconds(7 * kDay);
    ManualClock clock(Date::fromReferenceSeconds(10 * kDay + 3600));
    ASSERT_TRUE(TessalScheduledTaskRuns::isDue(task, clock));
    auto started = TessalScheduledTaskRuns::started(task, clock, false);
    ASSERT_TRUE(started.progress.lastRun);
    const auto& run = *started.progress.lastRun;
    EXPECT_EQ(run.scheduledAt, Date::fromReferenceSeconds(7 * kDay));
    EXPECT_EQ(run.state, TessalScheduledTaskRunState::running);
    // Comparing with a new output that has only its start set also shows that end, detail and
    // conversation are still empty.
    EXPECT_EQ(run.output, TessalScheduledTaskRunOutput(clock.now()));
    EXPECT_EQ(started.progress.nextRunAt, Date::fromReferenceSeconds(11 * kDay));
    EXPECT_TRUE(started.progress.isEnabled);
    // The next run moves at the start, not at the end, so asking again while the run is going does
    // not start a second one.
    EXPECT_FALSE(TessalScheduledTaskRuns::isDue(started, clock));
    started.validated();
}

TEST(ScheduledTaskRuns, ByHandRunIsScheduledNow) {
    auto task = dailyTask();
    task.progress.nextRunAt = Date::fromReferenceSeconds(12 * kDay);
    ManualClock clock(Date::fromReferenceSeconds(10 * kDay + 60));
    auto started = TessalScheduledTaskRuns::started(task, clock, true);
    // A run by hand takes the current time as its scheduled time and ignores the stored next run.
    // That one is worked out again from now: one minute into day 10 gives day 11, although day 12
    // was stored.
    EXPECT_EQ(started.progress.lastRun->scheduledAt, clock.now());
    EXPECT_EQ(started.progress.nextRunAt, Date::fromReferenceSeconds(11 * kDay));
}

TEST(ScheduledTaskRuns, OneTimeTaskRunsOnce) {
    auto task = sampleTask();
    ManualClock clock(Date::fromReferenceSeconds(1000));
    // The clock equals the next run here, so a task is due at that moment and not only after it.
    ASSERT_TRUE(TessalScheduledTaskRuns::isDue(task, clock));
    auto started = TessalScheduledTaskRuns::started(task, clock, false);
    // A one-time task is switched off as soon as it starts. It cannot come due again, whether or
    // not its end is ever recorded.
    EXPECT_FALSE(started.progress.isEnabled);
    EXPECT_FALSE(started.progress.nextRunAt);
    EXPECT_EQ(started.progress.lastRun->state, TessalScheduledTaskRunState::running);

    clock.advance(std::chrono::seconds(30));
    const Uuid conversation = Uuid::random();
    // The id names this run in the later calls. Both the conversation and the end are applied only
    // when it matches the task's last run.
    const Uuid runID = started.progress.lastRun->id;
    started = TessalScheduledTaskRuns::withConversation(started, runID, conversation);
    EXPECT_EQ(started.progress.lastRun->output.conversationID, conversation);
    TessalScheduledTaskRuns::RunOutcome outcome{TessalScheduledTaskRunState::completed, conversation,
                                                std::string(TessalScheduledTaskRuns::completedDetail), false};
    auto ended = TessalScheduledTaskRuns::ended(started, runID, outcome, clock);
    EXPECT_FALSE(ended.progress.isEnabled);
    EXPECT_FALSE(ended.progress.nextRunAt);
    EXPECT_EQ(ended.progress.lastRun->state, TessalScheduledTaskRunState::completed);
    EXPECT_EQ(ended.progress.lastRun->output.finishedAt, Date::fromReferenceSeconds(1030));
    EXPECT_EQ(ended.progress.lastRun->output.detail, "Scheduled task completed.");
    // Enabling again needs a start in the future.
    EXPECT_FALSE(TessalScheduledTaskRuns::enabled(ended, clock));
}

TEST(ScheduledTaskRuns, DisableAndEnableWorkFromNow) {
    auto task = dailyTask();
    task.progress.nextRunAt = Date::fromReferenceSeconds(3 * kDay);
    ManualClock clock(Date::fromReferenceSeconds(5 * kDay + 7200));
    // Disabling keeps the stored next run, even an overdue one; isDue is false because the task is
    // off.
    auto off = TessalScheduledTaskRuns::disabled(task);
    EXPECT_FALSE(off.progress.isEnabled);
    EXPECT_EQ(off.progress.nextRunAt, task.progress.nextRunAt);
    EXPECT_FALSE(TessalScheduledTaskRuns::isDue(off, clock));
    // Enabling counts from now, so the missed midnights 3, 4 and 5 are dropped and the next run is
    // day 6. A task that was on all along keeps its overdue day 3 and would still catch up with
    // one run.
    auto on = TessalScheduledTaskRuns::enabled(off, clock);
    ASSERT_TRUE(on);
    EXPECT_TRUE(on->progress.isEnabled);
    EXPECT_EQ(on->progress.nextRunAt, Date::fromReferenceSeconds(6 * kDay));
    // Enabling an enabled task changes nothing.
    EXPECT_EQ(TessalScheduledTaskRuns::enabled(task, clock), task);
}

TEST(ScheduledTaskRuns, EndOfARunThatWasReplacedChangesNothing) {
    ManualClock clock(Date::fromReferenceSeconds(10 * kDay));
    auto first = TessalScheduledTaskRuns::started(dailyTask(), clock, true);
    const Uuid oldRun = first.progress.lastRun->id;
    clock.advance(std::chrono::hours(1));
    // A task holds only its last run, so the second start replaces the first and gives it a new
    // id. A late report with the old id must leave the task as it is, or it would mark the newer
    // run as failed.
    auto second = TessalScheduledTaskRuns::started(first, clock, true);
    TessalScheduledTaskRuns::RunOutcome outcome{TessalScheduledTaskRunState::failed, std::nullopt,
                                                std::string("The model is not available."), false};
    EXPECT_EQ(TessalScheduledTaskRuns::ended(second, oldRun, outcome, clock), second);
    EXPECT_EQ(TessalScheduledTaskRuns::withConversation(second, oldRun, Uuid::random()), second);
}

TEST(ScheduledTaskRuns, EndStates) {
    const Uuid recorded = Uuid::random();
    const Uuid reported = Uuid::random();
    struct Case {
        std::optional<Uuid> recorded;  // by withConversation before the end
        TessalScheduledTaskRuns::RunOutcome outcome;
        TessalScheduledTaskRunState state;
        std::optional<std::string> detail;
        std::optional<Uuid> conversation;
    };
    // The final flag of an outcome wins over its state: the second row reports completed, yet ends
    // as stopped with a fixed text in place of its own. A stopped state without the flag keeps the
    // detail it came with, here none.
    const std::vector<Case> cases = {
        {recorded,
         {TessalScheduledTaskRunState::failed, std::nullopt, "The model is not available.", false},
         TessalScheduledTaskRunState::failed,
         "The model is not available.",
         recorded},
        {recorded,
         {TessalScheduledTaskRunState::completed, std::nullopt, "Scheduled task completed.", true},
         TessalScheduledTaskRunState::stopped,
         "Stopped. Review any completed edits before running again.",
         recorded},
        {recorded,
         {TessalScheduledTaskRunState::stopped, std::nullopt, std::nullopt, false},
         TessalScheduledTaskRunState::stopped,
         std::nullopt,
         recorded},
        {recorded,
         {TessalScheduledTaskRunState::completed, reported, "Scheduled task completed.", false},
         TessalScheduledTaskRunState::completed,
         "Scheduled task completed.",
         reported},
        {std::nullopt,
         {TessalScheduledTaskRunState::completed, reported, "Scheduled task completed.", false},
         TessalScheduledTaskRunState::completed,
         "Scheduled task completed.",
         reported},
        {std::nullopt,
         {TessalScheduledTaskRunState::failed, std::nullopt, "The model is not available.", false},
         TessalScheduledTaskRunState::failed,
         "The model is not available.",
         std::nullopt},
    };
    for (const auto& row : cases) {
        ManualClock clock(Date::fromReferenceSeconds(10 * kDay));
        auto task = TessalScheduledTaskRuns::started(dailyTask(), clock, true);
        if (row.recorded)
            task = TessalScheduledTaskRuns::withConversation(task, task.progress.lastRun->id, *row.recorded);
        // The clock went back meanwhile: the end is never before the start.
        clock.set(Date::fromReferenceSeconds(9 * kDay));
        // The end is the later of now and the run's start: with the clock at day 9 and the start
        // at day 10 it becomes day 10. An end before the start would make the task fail
        // validation.
        auto ended = TessalScheduledTaskRuns::ended(task, task.progress.lastRun->id, row.outcome, clock);
        EXPECT_EQ(ended.progress.lastRun->state, row.state);
        EXPECT_EQ(ended.progress.lastRun->output.detail, row.detail);
        EXPECT_EQ(ended.progress.lastRun->output.finishedAt, Date::fromReferenceSeconds(10 * kDay));
        // The runner's conversation, else the one recorded when it was created.
        EXPECT_EQ(ended.progress.lastRun->output.conversationID, row.conversation);
    }
}

TEST(ScheduledTaskRuns, RunningRunsAreInterruptedAtLaunch) {
    // Dereferencing the pointer gives an lvalue to pass as the clock. The temporary lives until
    // the end of this statement, long enough for the call, and the clock for the launch is a
    // separate one below.
    auto running = TessalScheduledTaskRuns::started(
        dailyTask(), *std::make_unique<ManualClock>(Date::fromReferenceSeconds(10 * kDay)), true);
    const Uuid conversation = Uuid::random();
    running = TessalScheduledTaskRuns::withConversation(running, running.progress.lastRun->id, conversation);
    auto idle = sampleTask();
    // One day before the run began, to show that an interrupted run also gets an end no earlier
    // than its start.
    ManualClock earlier(Date::fromReferenceSeconds(9 * kDay));
    // Takes the whole list and returns it whole and in the same order when a run had to be
    // changed, so the idle task is still at index 0.
    auto changed = TessalScheduledTaskRuns::interruptedAtLaunch({idle, running}, earlier);
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)[0], idle);
    const auto& run = *(*changed)[1].progress.lastRun;
    EXPECT_EQ(run.state, TessalScheduledTaskRunState::interrupted);
    EXPECT_EQ(run.output.finishedAt, run.output.startedAt);
    EXPECT_EQ(run.output.conversationID, conversation);
    EXPECT_EQ(run.output.detail, "Interrupted when Tessal closed. Review the result before running it again.");
    // No run is left in the running state after the first pass, so the second returns empty. That
    // is how a caller can tell that there is nothing new to store.
    EXPECT_FALSE(TessalScheduledTaskRuns::interruptedAtLaunch(*changed, earlier));
}

}  // namespace
}  // namespace tessal
