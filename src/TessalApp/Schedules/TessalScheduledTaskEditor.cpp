/*
 * Edits a private copy of one scheduled task and hands it on when the user saves. Setters write
 * straight into that copy and signal a change. The first run is held twice, as an instant in the
 * schedule and as calendar fields for the form, and the fields are read back from the instant
 * after every rebuild. Saving trims the texts, runs the checks, works out the next run and calls
 * the save function; the first refusal ends the attempt and becomes the error, whose sentence is
 * made when it is read.
 */
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"

#include "Platform/DateLabels.h"
#include "Platform/Text.h"
#include "Platform/ZonedCalendar.h"
#include "TessalApp/Activity/TessalStatusText.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"

namespace tessal {
namespace {

// In seconds. A task opened at 10:00:00 starts at 10:05:00, so it passes the future check in
// save() until that moment is reached.
constexpr double kNewTaskLead = 300;

// The task's zone, else the system's.
ZonedCalendar calendarFor(const std::string& identifier) {
    if (auto named = ZonedCalendar::named(identifier)) return *named;
    if (auto system = ZonedCalendar::named(locale::systemTimeZone())) return *system;
    // Reached when neither the stored zone nor the system's can be named. The result is
    // dereferenced directly, so this relies on UTC being known.
    return *ZonedCalendar::named("Etc/UTC");
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Expects a month already clamped to 1 to 12. For February, 2024 gives 29, 1900 gives 28 (a
// century not divisible by 400) and 2000 gives 29.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[(month - 1) % 12];
}

}  // namespace

TessalScheduledTaskEditor::TessalScheduledTaskEditor(std::optional<TessalScheduledTask> initial,
                                                     std::optional<TessalScheduledTaskDefinition> definition,
                                                     TessalScheduledTaskContext context, Save save,
                                                     std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), context_(std::move(context)), save_(std::move(save)), clock_(std::move(clock)) {
    if (!clock_) clock_ = Clock::system();
    // The sentence is made on reading, so a language change has only to announce it; the stored
    // error stays as it is.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (error_) emit changed();
    });
    if (initial) {
        task_ = std::move(*initial);
        isNew_ = false;
    } else {
        task_.id = Uuid::random();
        task_.definition =
            definition ? std::move(*definition) : TessalScheduledTaskDefinition(std::string(), std::string(), context_);
        // One instant serves as both the schedule's start and the next run, so the two agree from
        // the beginning.
        const Date start = clock_->now().addingSeconds(kNewTaskLead);
        task_.schedule = TessalTaskSchedule(start, TessalTaskRecurrence::once, locale::systemTimeZone());
        task_.progress = TessalScheduledTaskProgress(true, start, std::nullopt);
    }
    // Must come after task_ is filled, because the fields are worked out in the task's own zone.
    readFields();
}

// If the calendar gives no fields for the instant, fields_ keep what they held: at construction
// that is 1 January 2001, 00:00.
void TessalScheduledTaskEditor::readFields() {
    const auto calendar = calendarFor(task_.schedule.timeZoneIdentifier);
    if (const auto local = calendar.fields(task_.schedule.startsAt))
        fields_ = {local->year, local->month, local->day, local->hour, local->minute};
}

void TessalScheduledTaskEditor::rebuildStart(int year, int month, int day, int hour, int minute) {
    const auto calendar = calendarFor(task_.schedule.timeZoneIdentifier);
    // The month is clamped before the day because the day's limit depends on it. Moving 31 January
    // 2023 to month 2 gives 28 February, and going back to January then leaves the 28th.
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, daysInMonth(year, month));
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    // A skipped wall time is read with the offset before the change: it moves forward.
    for (int extra = 0; extra <= 3; ++extra)
        if (const auto instant = calendar.firstOccurrence(year, month, day, hour + extra, minute, 0)) {
            // For 02:30 inside a one-hour gap, extra 0 finds nothing and extra 1 asks for 03:30,
            // which is stored. The seconds become 0.
            task_.schedule.startsAt = *instant;
            break;
        }
    // Shows what was really stored, such as 03:30 after asking for 02:30. If no attempt matched,
    // startsAt is unchanged and the form returns to the old start.
    readFields();
    emit changed();
}

void TessalScheduledTaskEditor::setDate(int year, int month, int day) {
    // The time comes from fields_, so a time moved forward by a gap stays moved when another date
    // is chosen.
    rebuildStart(year, month, day, fields_.hour, fields_.minute);
}

void TessalScheduledTaskEditor::setTime(int hour, int minute) {
    rebuildStart(fields_.year, fields_.month, fields_.day, hour, minute);
}

QString TessalScheduledTaskEditor::title() const { return qt(task_.definition.title); }
void TessalScheduledTaskEditor::setTitle(const QString& title) {
    // An equal text is not announced, so a form field that writes back what it was just shown
    // causes no further signal.
    if (title == this->title()) return;
    task_.definition.title = title.toStdString();
    emit changed();
}

QString TessalScheduledTaskEditor::prompt() const { return qt(task_.definition.prompt); }
void TessalScheduledTaskEditor::setPrompt(const QString& prompt) {
    if (prompt == this->prompt()) return;
    task_.definition.prompt = prompt.toStdString();
    emit changed();
}

QString TessalScheduledTaskEditor::mode() const { return qt(std::string(toRaw(task_.definition.context.mode))); }
void TessalScheduledTaskEditor::setMode(const QString& mode) {
    const auto parsed = tessalScheduledTaskModeFromRaw(mode.toStdString());
    // A text that names no mode is ignored and the current mode stays.
    if (!parsed || *parsed == task_.definition.context.mode) return;
    task_.definition.context.mode = *parsed;
    emit changed();
}

QString TessalScheduledTaskEditor::recurrence() const { return qt(std::string(toRaw(task_.schedule.recurrence))); }
void TessalScheduledTaskEditor::setRecurrence(const QString& recurrence) {
    const auto parsed = tessalTaskRecurrenceFromRaw(recurrence.toStdString());
    if (!parsed || *parsed == task_.schedule.recurrence) return;
    // The start and the next run are left alone here; save() works out the next run for the new
    // recurrence.
    task_.schedule.recurrence = *parsed;
    emit changed();
}

void TessalScheduledTaskEditor::setEnabled(bool enabled) {
    if (enabled == task_.progress.isEnabled) return;
    task_.progress.isEnabled = enabled;
    emit changed();
}

QString TessalScheduledTaskEditor::timeZone() const { return qt(task_.schedule.timeZoneIdentifier); }

QString TessalScheduledTaskEditor::project() const {
    const auto& path = task_.definition.context.workspacePath;
    return qt(path ? *path : TessalAppText::string("noProject", "No project selected"));
}

QString TessalScheduledTaskEditor::modelName() const {
    const auto& model = task_.definition.context.model;
    // Automatic selection wins over a model name that may still be stored beside it.
    return qt(model.automaticallySelect ? TessalAppText::string("automaticModel", "Auto model") : model.model);
}

QString TessalScheduledTaskEditor::connection() const {
    return qt(task_.definition.context.model.connectionID ? TessalAppText::string("savedConnection", "Saved connection")
                                                          : TessalAppText::string("thisMac", "On this computer"));
}

QString TessalScheduledTaskEditor::error() const { return error_ ? qt(error_->text()) : QString(); }

void TessalScheduledTaskEditor::useCurrentContext() {
    // The whole context is overwritten below, so the mode has to be set aside first.
    const auto mode = task_.definition.context.mode;
    task_.definition.context = context_;
    task_.definition.context.mode = mode;
    emit changed();
}

// Returns false so that a check can record its sentence and leave save() in one statement.
bool TessalScheduledTaskEditor::fail(TessalShownText message) {
    error_ = std::move(message);
    emit changed();
    return false;
}

bool TessalScheduledTaskEditor::save() {
    auto& definition = task_.definition;
    // Trimming changes the working copy itself, so the checks count trimmed text and the form
    // keeps it even when the save is refused.
    definition.title = text::trimmed(definition.title);
    definition.prompt = text::trimmed(definition.prompt);
    emit changed();
    const bool project = definition.context.mode != TessalScheduledTaskMode::chat;
    // Kept as a function so that the sentence and its two numbers are written again in the
    // language in use when the error is shown.
    const auto promptTooLong = [] {
        return TessalAppText::bundle().format(
            "promptTooLong",
            "Keep the prompt under %@ KB. Agent and Plan prompts also need to stay within %@ characters.",
            {TessalStatusText::localizedMaximumKilobytes(), TessalStatusText::localizedMaximumCharacters()});
    };
    const auto invalidTitle = [] {
        return TessalAppText::string("invalidTitle", "Enter a title of up to 160 characters for this schedule.");
    };
    if (definition.title.empty()) return fail(TessalShownText::made(invalidTitle));
    // The length is not what is wrong with a short title that holds a tab or a hidden
    // direction mark (U+200F, U+202E): say what is.
    if (text::containsControlCharactersOutsideEmoji(definition.title))
        return fail(TessalShownText::key("invalidTitleCharacter",
                                         "This title contains a character that cannot be used, such as a tab, a line "
                                         "break or a hidden text-direction mark. Remove it, then save."));
    if (text::graphemeCount(definition.title) > TessalScheduledTaskLimits::titleCharacters)
        return fail(TessalShownText::made(invalidTitle));
    if (definition.prompt.empty())
        return fail(TessalShownText::key("invalidPrompt", "Enter the prompt Tessal should run."));
    // This limit counts bytes and holds for every mode; the next one counts visible characters and
    // holds for Agent and Plan. A two-byte "é" adds 2 here and 1 there.
    if (definition.prompt.size() > TessalScheduledTaskLimits::promptBytes)
        return fail(TessalShownText::made(promptTooLong));
    if (project && text::graphemeCount(definition.prompt) > TessalScheduledTaskLimits::agentPromptCharacters)
        return fail(TessalShownText::made(promptTooLong));
    if (project && !definition.context.workspacePath)
        return fail(TessalShownText::key("projectRequired", "Choose a project for Agent or Plan tasks."));
    // Read once, so the future check and the next run are judged against the same moment.
    const Date now = clock_->now();
    // A start equal to now is refused too. Daily and weekly tasks may have a start in the past,
    // since their next run is worked out below.
    if (task_.schedule.recurrence == TessalTaskRecurrence::once && !(task_.schedule.startsAt > now))
        return fail(TessalShownText::key("invalidDate", "Choose a future time for a one-time task."));
    task_.progress.nextRunAt = task_.schedule.nextRun(now);
    emit changed();
    try {
        // Called for its exception; the result is not used.
        task_.validated();
    } catch (...) {
        // The exception pointer keeps the error alive after the catch block, because its sentence
        // is made later.
        return fail(TessalShownText::made(
            [error = std::current_exception()] { return TessalScheduledTaskErrorMessage::message(error); }));
    }
    // A missing save function counts as a failed save.
    if (!save_ || !save_(task_)) return fail(TessalShownText::made(TessalScheduledTaskLabels::storageSaveFailed));
    // An earlier error stays visible until a save succeeds or another check replaces it.
    error_.reset();
    emit changed();
    return true;
}

}  // namespace tessal
