/*
 * Exercises the editor behind the schedule form: its defaults, the checks made on saving, the
 * conversion of local dates and times to instants, and the switch to the current context. The
 * editor hands a task that passes its checks to a callback, which the fixture uses to record the
 * task and to accept or refuse it. A manual clock supplies the present, so future and past are
 * exact offsets from one fixed instant.
 */
#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/ZonedCalendar.h"
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

// 2026-05-09 06:13:20 UTC.
const Date kNow = Date::fromReferenceSeconds(800'000'000);

// Serves as the editor's current context and as the starting context of the tasks built here. It
// has neither a project nor a connection.
TessalScheduledTaskContext chatContext() {
    return TessalScheduledTaskContext(
        std::nullopt, TessalScheduledTaskMode::chat,
        TessalScheduledModelSelection(std::nullopt, "qwen3", false, AgentEffort::automatic), std::nullopt);
}

// Repeats a piece of several bytes, which the count-and-char constructor of std::string cannot do.
// An emoji of 4 bytes repeated 160 times gives 640 bytes.
std::string repeated(const std::string& piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

class ScheduledTaskEditor : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Without a task the editor starts a new one; with a task it edits that one. The callback
    // holds the fixture's address, so the editor must not outlive the test.
    std::unique_ptr<TessalScheduledTaskEditor> makeEditor(std::optional<TessalScheduledTask> initial = std::nullopt) {
        return std::make_unique<TessalScheduledTaskEditor>(
            std::move(initial), std::nullopt, chatContext(),
            [this](const TessalScheduledTask& task) {
                saved.push_back(task);
                return accepts;
            },
            clock);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kNow);
    // Filled even when the callback refuses, so an entry shows that the editor's own checks
    // passed, not that the task was stored.
    std::vector<TessalScheduledTask> saved;
    bool accepts = true;
};

TEST_F(ScheduledTaskEditor, ANewTaskStartsFiveMinutesAheadOnceAndEnabled) {
    auto editor = makeEditor();
    EXPECT_TRUE(editor->isNew());
    // 300 seconds is the five minutes, and equality is possible because the clock does not move
    // during the test.
    EXPECT_EQ(editor->task().schedule.startsAt, kNow.addingSeconds(300));
    EXPECT_EQ(editor->task().schedule.recurrence, TessalTaskRecurrence::once);
    EXPECT_TRUE(editor->task().progress.isEnabled);
    EXPECT_EQ(editor->task().progress.nextRunAt, kNow.addingSeconds(300));
    EXPECT_EQ(editor->title(), "");
}

TEST_F(ScheduledTaskEditor, TheChecksRunInOrderAndTheFirstFailureIsShown) {
    // One message covers both limits, so a row tells them apart by its mode and prompt length and
    // not by the text.
    const std::string promptTooLong =
        "Keep the prompt under 12 KB. Agent and Plan prompts also need to stay within 3,000 characters.";
    const std::string refusedCharacter =
        "This title contains a character that cannot be used, such as a tab, a line break or a hidden text-direction "
        "mark. Remove it, then save.";
    struct Row {
        const char* name;
        std::string title;
        std::string prompt;
        const char* mode;
        const char* recurrence;
        bool withProject;
        // Seconds from kNow; a negative value puts the start in the past.
        double startOffset;
        std::string timeZone;
        std::string error;  // empty: saved
    };
    // Limits are tested on both sides, as with 160 and 161 letters. Title length is not counted in
    // bytes or code points: the joined emoji has 3 code points in 11 bytes, so 160 of them make
    // 480 code points and still pass. The joiner and the flag's tag characters are accepted, while
    // direction marks are refused, and a title with such a mark gets the character message even
    // when it is also too long.
    const std::vector<Row> rows = {
        {"160 characters", std::string(160, 'a'), "Hi", "chat", "once", false, 600, "UTC", ""},
        {"161 characters", std::string(161, 'a'), "Hi", "chat", "once", false, 600, "UTC",
         "Enter a title of up to 160 characters for this schedule."},
        {"160 emoji", repeated("\U0001F600", 160), "Hi", "chat", "once", false, 600, "UTC", ""},
        {"spaces only", "   ", "Hi", "chat", "once", false, 600, "UTC",
         "Enter a title of up to 160 characters for this schedule."},
        {"no prompt", "Note", " \n ", "chat", "once", false, 600, "UTC", "Enter the prompt Tessal should run."},
        {"12,000 bytes", "Note", std::string(12'000, 'p'), "chat", "once", false, 600, "UTC", ""},
        {"12,001 bytes", "Note", std::string(12'001, 'p'), "chat", "once", false, 600, "UTC", promptTooLong},
        {"3,001 in Chat", "Note", std::string(3'001, 'p'), "chat", "once", false, 600, "UTC", ""},
        {"3,001 in Agent", "Note", std::string(3'001, 'p'), "agent", "once", true, 600, "UTC", promptTooLong},
        {"Agent without project", "Note", "Hi", "agent", "once", false, 600, "UTC",
         "Choose a project for Agent or Plan tasks."},
        {"once in the past", "Note", "Hi", "chat", "once", false, -60, "UTC",
         "Choose a future time for a one-time task."},
        {"daily in the past", "Note", "Hi", "chat", "daily", false, -60, "UTC", ""},
        {"unknown zone", "Note", "Hi", "chat", "daily", false, 600, "Mars/Olympus",
         "Choose a valid future date and time zone for this schedule."},
        {"control character", "A\tB", "Hi", "chat", "once", false, 600, "UTC", refusedCharacter},
        {"bidi override", "A\u202EB", "Hi", "chat", "once", false, 600, "UTC", refusedCharacter},
        {"Hebrew with a direction mark", "\u05EA\u05D6\u05DB\u05D5\u05E8\u05EA \u200F1", "Hi", "chat", "once", false,
         600, "UTC", refusedCharacter},
        {"161 characters with a direction mark", std::string(160, 'a') + "\u200F", "Hi", "chat", "once", false, 600,
         "UTC", refusedCharacter},
        {"160 joined emoji", repeated("\U0001F468\u200D\U0001F4BB", 160), "Hi", "chat", "once", false, 600, "UTC", ""},
        {"flag with tags", "\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", "Hi", "chat",
         "once", false, 600, "UTC", ""},
    };
    for (const auto& row : rows) {
        // The rows share one fixture, so a task saved by an earlier row would spoil the count.
        saved.clear();
        TessalScheduledTask task;
        task.id = Uuid::random();
        task.definition = TessalScheduledTaskDefinition(row.title, row.prompt, chatContext());
        // The Agent row on prompt length needs a project, or it could not show that the length is
        // what fails.
        if (row.withProject) task.definition.context.workspacePath = "/tmp/project";
        task.schedule =
            TessalTaskSchedule(kNow.addingSeconds(row.startOffset), TessalTaskRecurrence::once, row.timeZone);
        task.progress = TessalScheduledTaskProgress(true, task.schedule.startsAt);
        auto editor = makeEditor(task);
        // The task is built in Chat mode and as a one-time schedule, and the row's values are
        // applied through the setters, the way a user's choices reach the editor.
        editor->setMode(row.mode);
        editor->setRecurrence(row.recurrence);
        const bool stored = editor->save();
        EXPECT_EQ(stored, row.error.empty()) << row.name;
        EXPECT_EQ(editor->error().toStdString(), row.error) << row.name;
        // A task that fails a check must not reach the callback at all.
        EXPECT_EQ(saved.size(), row.error.empty() ? 1u : 0u) << row.name;
        if (stored) {
            EXPECT_EQ(saved[0].id, task.id) << row.name;
            // The daily row in the past gives this its point: it begins with a next run 60 seconds
            // before kNow, so saving has to move it to a later occurrence.
            EXPECT_GT(*saved[0].progress.nextRunAt, kNow) << row.name;
        }
    }
}

TEST_F(ScheduledTaskEditor, ARefusedSaveKeepsTheEditorOpenWithTheStorageMessage) {
    accepts = false;
    auto editor = makeEditor();
    // The spaces and the line break at the ends are trimmed and not reported as refused
    // characters, and the trimmed title stays in the editor although the save fails.
    editor->setTitle("  Morning note \n");
    editor->setPrompt("Say good morning");
    // The default start is five minutes ahead and the prompt is filled in, so the checks pass and
    // the refusal comes from the callback.
    EXPECT_FALSE(editor->save());
    EXPECT_EQ(editor->title(), "Morning note");
    EXPECT_EQ(editor->error(), "Scheduled tasks could not be saved.");
}

TEST_F(ScheduledTaskEditor, AWallTimeTheClocksSkipMovesForwardAndARepeatedOneTakesItsFirstInstant) {
    TessalScheduledTask task;
    task.id = Uuid::random();
    task.definition = TessalScheduledTaskDefinition("Note", "Hi", chatContext());
    task.schedule = TessalTaskSchedule(kNow, TessalTaskRecurrence::daily, "America/New_York");
    auto editor = makeEditor(task);
    // 2026-03-08 02:30 does not exist in New York: it reads as 03:30 EDT (07:30 UTC).
    editor->setDate(2026, 3, 8);
    // kNow reads 02:13 in New York, so the new date alone already falls in the skipped hour,
    // before this call sets the time.
    editor->setTime(2, 30);
    EXPECT_EQ(editor->hour(), 3);
    EXPECT_EQ(editor->minute(), 30);
    // Read back in UTC to check the instant itself: 03:30 at four hours behind UTC is 07:30.
    const auto gap = *ZonedCalendar::named("UTC")->fields(editor->task().schedule.startsAt);
    EXPECT_EQ(gap.hour, 7);
    EXPECT_EQ(gap.minute, 30);
    // 2026-11-01 01:30 happens twice: the first, in EDT (05:30 UTC), wins.
    editor->setDate(2026, 11, 1);
    editor->setTime(1, 30);
    EXPECT_EQ(editor->hour(), 1);
    // The local hour is 1 for both occurrences, so only UTC can tell them apart; the second one,
    // at five hours behind, would be 06:30.
    const auto fold = *ZonedCalendar::named("UTC")->fields(editor->task().schedule.startsAt);
    EXPECT_EQ(fold.hour, 5);
    EXPECT_EQ(fold.minute, 30);
}

TEST_F(ScheduledTaskEditor, UsingTheCurrentContextKeepsTheChosenMode) {
    TessalScheduledTask task;
    task.id = Uuid::random();
    task.definition = TessalScheduledTaskDefinition("Note", "Hi", chatContext());
    // Differs from the current context's model, so the name checked below proves that the context
    // was really taken over.
    task.definition.context.model.model = "other";
    task.schedule = TessalTaskSchedule(kNow.addingSeconds(600), TessalTaskRecurrence::once, "UTC");
    auto editor = makeEditor(task);
    // The current context says Chat, so choosing Plan first shows that the mode is left out of the
    // takeover.
    editor->setMode("plan");
    editor->useCurrentContext();
    EXPECT_EQ(editor->mode(), "plan");
    EXPECT_EQ(editor->modelName(), "qwen3");
    // A context without a connection or a project is shown with these fixed labels, not as empty
    // text.
    EXPECT_EQ(editor->connection(), "On this computer");
    EXPECT_EQ(editor->project(), "No project selected");
}

}  // namespace
}  // namespace tessal::test
