/*
 * Keeps the list of scheduled tasks, starts the due ones one at a time and records how each run
 * ends. A timer tick or a request by hand leads to a launch, which saves the running state, calls
 * the outside execute function and waits for its single answer. Every change builds a new list,
 * queues it for the store writer and shows it at once; the writer's answer comes back later and
 * either confirms the finished runs in it or ends all further changes. The active task's ID is the
 * lock: while it is set, nothing else starts and that task cannot be edited or removed.
 */
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

#include <algorithm>

#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Schedules/TessalScheduledTaskCard.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"
#include "TessalCore/Schedules/TessalScheduledTaskRuns.h"

namespace tessal {
namespace {

TessalShownText activeTaskLocked() {
    return TessalShownText::key("activeTaskLocked", "Stop the running task before editing or removing it.");
}

// The sentence of `error`, made when shown.
TessalShownText errorText(std::exception_ptr error) {
    // Capturing the pointer keeps the exception alive for as long as the message may be shown.
    return TessalShownText::made([error] { return TessalScheduledTaskErrorMessage::message(error); });
}

TessalShownText invalidSchedule() {
    return errorText(
        std::make_exception_ptr(TessalScheduledTaskError(TessalScheduledTaskError::Kind::invalidSchedule)));
}

// An ID that cannot be parsed gives none, and the text-based calls below then do nothing.
std::optional<Uuid> parsed(const QString& id) { return Uuid::parse(id.toStdString()); }

}  // namespace

// Without a store the model stays unwritable, so launches, saves and other commits are turned
// away.
TessalScheduledTasksModel::TessalScheduledTasksModel(QObject* parent)
    : QObject(parent), clock_(Clock::system()), writable_(false) {
    followLanguage();
}

TessalScheduledTasksModel::TessalScheduledTasksModel(TessalScheduledTaskStore store, std::shared_ptr<Clock> clock,
                                                     QObject* parent)
    : QObject(parent), store_(std::move(store)), clock_(clock ? std::move(clock) : Clock::system()) {
    followLanguage();
    // Created before loading, because repairing interrupted runs already writes through it. The
    // writer works on its own copy of the store, and the weak pointer drops an answer that arrives
    // after the model is gone.
    saves_ = std::make_unique<TessalStoreSaves<std::vector<TessalScheduledTask>>>(
        std::make_shared<QtMainExecutor>(this),
        [store = *store_](const std::vector<TessalScheduledTask>& tasks) { store.save(tasks); },
        [weak = QPointer<TessalScheduledTasksModel>(this)](std::uint64_t revision, std::exception_ptr failure) {
            if (weak) weak->written(revision, failure);
        });
    std::exception_ptr failure;
    try {
        tasks_ = store_->load();
        // What was just read is in the file, so its finished runs count as committed without
        // waiting for a write.
        recordCommittedTerminalRuns(tasks_);
        // Runs left running were cut short by the last close; nothing else changes.
        if (auto repaired = TessalScheduledTaskRuns::interruptedAtLaunch(tasks_, *clock_)) {
            for (auto& task : *repaired)
                if (task.progress.lastRun && task.progress.lastRun->state == TessalScheduledTaskRunState::interrupted &&
                    task.progress.lastRun->output.detail == std::string(TessalScheduledTaskRuns::interruptedDetail)) {
                    // The repair leaves the fixed core wording. It is replaced by the sentence in
                    // the current language, and the key lets later displays follow a language
                    // change.
                    task.progress.lastRun->output.detail = TessalScheduledTaskLabels::interrupted();
                    task.progress.lastRun->output.detailKey = "interrupted";
                }
            tasks_ = std::move(*repaired);
            write(tasks_);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Stops any later commit from writing the empty list over a file that could not be read.
        writable_ = false;
        setStorageError("storageRecovery", "Scheduled tasks could not be loaded. The original file has been preserved.",
                        failure);
    }
}

void TessalScheduledTasksModel::followLanguage() {
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (errorMessage_) emit changed();
    });
}

void TessalScheduledTasksModel::setStorageError(std::string key, std::string fallback,
                                                const std::exception_ptr& error) {
    // Both parts are looked up when shown: first the general sentence, then a space and the
    // error's own sentence if it has one.
    setErrorMessage(TessalShownText::made([key = std::move(key), fallback = std::move(fallback), error] {
        std::string text = TessalAppText::string(key, fallback);
        const std::string detail = TessalScheduledTaskErrorMessage::message(error);
        if (!detail.empty()) text += " " + detail;
        return text;
    }));
}

void TessalScheduledTasksModel::start() {
    // A second call does nothing, and a model that was shut down cannot be started again.
    if (timer_ || isShutDown_) return;
    // Looks for due tasks at once instead of waiting out the first interval.
    tick();
    timer_ = new QTimer(this);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(tickIntervalMilliseconds);
    // Every due test reads the clock, so a late tick after a suspend still launches once.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (!isShutDown_) tick();
    });
    timer_->start();
}

void TessalScheduledTasksModel::shutdown() {
    // Set before stop(), so no tick or commit gets in while the run is being cancelled. finish()
    // can still record the end because it does not go through commit().
    isShutDown_ = true;
    if (timer_) {
        timer_->stop();
        // Deleted later, so that shutdown() may also be reached from the timer's own signal.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    stop();
}

void TessalScheduledTasksModel::tick() {
    // Skipping a tick loses nothing: nextRunAt is untouched, so a due task is found again by a
    // later tick.
    if (!writable_ || isShutDown_ || activeTaskID_ || !execute || !canRun || !canRun()) return;
    // With tasks due at 08:55 and 09:00 and a tick at 09:01, the 08:55 one starts. The other waits
    // until that run has ended and a later tick finds it.
    const TessalScheduledTask* first = nullptr;
    // The earliest due time wins; equal times keep list order.
    for (const auto& task : tasks_)
        if (TessalScheduledTaskRuns::isDue(task, *clock_) &&
            (!first || *task.progress.nextRunAt < *first->progress.nextRunAt))
            first = &task;
    if (first) launch(*first, false);
}

// The pointer leads into tasks_ and is valid only until the list is replaced, which every
// publish() does.
const TessalScheduledTask* TessalScheduledTasksModel::find(const Uuid& id) const {
    const auto found = std::find_if(tasks_.begin(), tasks_.end(), [&id](const auto& task) { return task.id == id; });
    return found == tasks_.end() ? nullptr : &*found;
}

void TessalScheduledTasksModel::launch(const TessalScheduledTask& task, bool byHand) {
    if (!execute || !find(task.id)) return;
    // Copied before the commit: the argument may refer into tasks_, which commit() replaces, so it
    // must not be read after that.
    const TessalScheduledTask launched = TessalScheduledTaskRuns::started(task, *clock_, byHand);
    auto list = tasks_;
    for (auto& entry : list)
        if (entry.id == launched.id) entry = launched;
    // The running state is queued for the file before the work begins. If the process ends midway,
    // the next load finds a running entry and marks it interrupted. A refused commit means no run.
    if (!commit(std::move(list))) return;
    // Set before execute is called, since its answer may arrive during that very call and finish()
    // ignores answers when no task is active.
    activeTaskID_ = launched.id;
    stopRequested_ = false;
    TessalRunHandle run;
    execution_ = run;
    emit changed();
    const Uuid taskID = launched.id;
    const Uuid runID = launched.progress.lastRun->id;
    QPointer<TessalScheduledTasksModel> weak(this);
    // Shared by all copies of the callback, so a second answer is dropped whichever copy it comes
    // through.
    auto done = std::make_shared<bool>(false);
    execute(launched, run, [weak, taskID, runID, run, done](TessalScheduledTaskRunResult result) {
        if (*done) return;
        *done = true;
        if (weak) weak->finish(taskID, runID, run, std::move(result));
    });
}

void TessalScheduledTasksModel::finish(const Uuid& taskID, const Uuid& runID, const TessalRunHandle& run,
                                       TessalScheduledTaskRunResult result) {
    const auto* task = find(taskID);
    // The run ID is compared as well as the task's, because the same task may have been started
    // again since this answer's run.
    if (activeTaskID_ != taskID || !task || !task->progress.lastRun || task->progress.lastRun->id != runID) return;
    // A stop wins over the reported result: a run that answers "completed" after the request is
    // still recorded as stopped, though its conversation is kept.
    const bool stopped = stopRequested_ || run.isCancelled();
    auto list = tasks_;
    for (auto& entry : list) {
        if (entry.id != taskID) continue;
        TessalScheduledTaskRuns::RunOutcome outcome;
        outcome.state = stopped ? TessalScheduledTaskRunState::stopped : result.state;
        outcome.conversationID = result.conversationID;
        outcome.detail = stopped ? std::optional(TessalScheduledTaskLabels::stopped()) : result.detail;
        entry = TessalScheduledTaskRuns::ended(entry, runID, outcome, *clock_);
        // The sentence's key, so that the card shows it in the language of the moment.
        if (auto& ended = entry.progress.lastRun; ended && ended->id == runID)
            ended->output.detailKey =
                ended->output.detail ? TessalScheduledTaskLabels::outcomeKey(*ended->output.detail) : std::nullopt;
    }
    // Written whatever the state, so the end of a run is kept also after the shut-down
    // (which waits for the store writer before the process ends).
    write(list);
    // Written and published separately because commit() refuses after the shut-down. This first
    // signal still shows the task as active; the one at the end follows the cleared state.
    publish(std::move(list));
    execution_.reset();
    activeTaskID_.reset();
    stopRequested_ = false;
    // Marked done after the active state is cleared, so whoever waits on the handle finds no run
    // in progress.
    run.markDone();
    emit changed();
}

void TessalScheduledTasksModel::write(const std::vector<TessalScheduledTask>& tasks) {
    // Each queued list is kept under its revision until the writer answers for it. Without a
    // writer this does nothing.
    if (saves_) unanswered_.emplace(saves_->save(tasks), tasks);
}

void TessalScheduledTasksModel::written(std::uint64_t revision, std::exception_ptr failure) {
    // The list that was written, not tasks_, which may have moved on: when revision 3 is confirmed
    // while revision 4 is already shown, the runs of 3 are the ones recorded. An answer without a
    // list is ignored.
    const auto answered = takeAnswered(unanswered_, revision);
    if (!answered) return;
    const auto& tasks = *answered;
    if (failure) {
        // Nothing more is written this run: the file keeps what it held.
        writable_ = false;
        // The list in memory keeps the change that failed to reach the file.
        setStorageError("storageSaveFailed", "Scheduled tasks could not be saved.", failure);
        return;
    }
    recordCommittedTerminalRuns(tasks);
    emit changed();
}

// True means accepted and queued, not yet stored; a failed write is reported later through
// written().
bool TessalScheduledTasksModel::commit(std::vector<TessalScheduledTask> tasks) {
    if (!writable_ || isShutDown_ || !store_) return false;
    // Comes before publish(), which takes the list away by move.
    write(tasks);
    publish(std::move(tasks));
    setErrorMessage(std::nullopt);
    return true;
}

void TessalScheduledTasksModel::publish(std::vector<TessalScheduledTask> tasks) {
    tasks_ = std::move(tasks);
    emit changed();
}

void TessalScheduledTasksModel::recordCommittedTerminalRuns(const std::vector<TessalScheduledTask>& tasks) {
    // Rebuilt from scratch each time. A task keeps just its last run, so an ID leaves the set once
    // a newer run of that task is in the confirmed list. Stopped and interrupted runs are not
    // included.
    committedTerminalRunIDs_.clear();
    for (const auto& task : tasks) {
        const auto& run = task.progress.lastRun;
        if (run && run->output.finishedAt &&
            (run->state == TessalScheduledTaskRunState::completed || run->state == TessalScheduledTaskRunState::failed))
            committedTerminalRunIDs_.insert(run->id);
    }
}

bool TessalScheduledTasksModel::save(const TessalScheduledTask& task) {
    if (!writable_ || isShutDown_) return false;
    // A run in progress writes its state into this task, so an edit now would compete with it.
    if (activeTaskID_ == task.id) {
        setErrorMessage(activeTaskLocked());
        return false;
    }
    try {
        task.validated();
    } catch (...) {
        setErrorMessage(errorText(std::current_exception()));
        return false;
    }
    TessalScheduledTask saved = task;
    const auto* stored = find(task.id);
    if (stored) {
        // The edited copy may be older than the list: a run can have finished while the form was
        // open. The stored progress is kept, and only the on-off choice is taken from the edit.
        saved.progress = stored->progress;
        saved.progress.isEnabled = task.progress.isEnabled;
    }
    // The next run is worked out again for a new task, a changed schedule or a task switched back
    // on. Renaming a daily task due tomorrow at 09:00 leaves that time alone.
    const bool recompute =
        !stored || !(stored->schedule == task.schedule) || (!stored->progress.isEnabled && task.progress.isEnabled);
    if (recompute) {
        const auto next = TessalScheduledTaskRuns::nextRunFromNow(saved.schedule, *clock_);
        // Refused before the list is touched, so the stored task stays as it was.
        if (!next) {
            setErrorMessage(invalidSchedule());
            return false;
        }
        saved.progress.nextRunAt = next;
    }
    std::vector<TessalScheduledTask> list;
    for (const auto& entry : tasks_)
        if (entry.id != task.id) list.push_back(entry);
    // An edited task moves to the end of the list, which also puts it last among tasks due at the
    // same time.
    list.push_back(std::move(saved));
    return commit(std::move(list));
}

void TessalScheduledTasksModel::remove(const Uuid& id) {
    // Removing the active task would leave finish() unable to find it, and finish() returns in
    // that case without clearing the active ID, so nothing could start again.
    if (activeTaskID_ == id) {
        setErrorMessage(activeTaskLocked());
        return;
    }
    std::vector<TessalScheduledTask> list;
    for (const auto& entry : tasks_)
        if (entry.id != id) list.push_back(entry);
    commit(std::move(list));
}

void TessalScheduledTasksModel::setEnabled(bool enabled, const Uuid& id) {
    if (activeTaskID_ == id) {
        setErrorMessage(activeTaskLocked());
        return;
    }
    const auto* task = find(id);
    if (!task) return;
    TessalScheduledTask changed = *task;
    if (enabled) {
        auto turnedOn = TessalScheduledTaskRuns::enabled(changed, *clock_);
        // None means the task cannot be switched on; it stays as it was and the schedule error is
        // shown.
        if (!turnedOn) {
            setErrorMessage(invalidSchedule());
            return;
        }
        changed = std::move(*turnedOn);
    } else {
        changed = TessalScheduledTaskRuns::disabled(std::move(changed));
    }
    auto list = tasks_;
    for (auto& entry : list)
        if (entry.id == id) entry = changed;
    commit(std::move(list));
}

void TessalScheduledTasksModel::runNow(const Uuid& id) {
    if (!writable_ || isShutDown_) return;
    // Unlike tick(), this tells the user why nothing starts. The same sentence covers a run of
    // this model and a refusal by canRun.
    if (activeTaskID_ || !canRun || !canRun() || !execute) {
        setErrorMessage(
            TessalShownText::key("schedulerBusy", "A task is already running. Try again when it finishes."));
        return;
    }
    // The flag marks the run as started by hand, which started() takes into account.
    if (const auto* task = find(id)) launch(*task, true);
}

void TessalScheduledTasksModel::stop() {
    if (!activeTaskID_) return;
    // A request only: the task stays active until execute answers, and finish() then records it as
    // stopped.
    stopRequested_ = true;
    if (execution_) execution_->cancel();
    emit changed();
}

std::optional<TessalScheduledTaskRun> TessalScheduledTasksModel::reviewableRun() const {
    // Nothing is offered once a stop is requested, even though the task still counts as active.
    if (stopRequested_ || isShutDown_ || !activeTaskID_) return std::nullopt;
    const auto* task = find(*activeTaskID_);
    if (!task || !task->progress.lastRun || task->progress.lastRun->state != TessalScheduledTaskRunState::running)
        return std::nullopt;
    return task->progress.lastRun;
}

std::optional<Uuid> TessalScheduledTasksModel::activeRunConversationID() const {
    // Through the accessors, which a stand-in scheduler may answer for itself.
    const auto active = activeTaskID();
    if (!active) return std::nullopt;
    // Held in a local so that both iterators come from the same list, even if the accessor returns
    // a fresh one each time.
    const auto list = tasks();
    const auto task = std::find_if(list.begin(), list.end(),
                                   [&active](const TessalScheduledTask& task) { return task.id == *active; });
    if (task == list.end() || !task->progress.lastRun) return std::nullopt;
    return task->progress.lastRun->output.conversationID;
}

bool TessalScheduledTasksModel::attachConversation(const Uuid& conversationID, const Uuid& runID) {
    if (stopRequested_ || isShutDown_ || !activeTaskID_) return false;
    const auto* task = find(*activeTaskID_);
    // Keeps a late chat of an earlier run from being attached to the current one.
    if (!task || !task->progress.lastRun || task->progress.lastRun->id != runID) return false;
    auto list = tasks_;
    for (auto& entry : list)
        if (entry.id == *activeTaskID_) entry = TessalScheduledTaskRuns::withConversation(entry, runID, conversationID);
    // Saved while the run is still going, so an interrupted run can keep its link to the chat.
    return commit(std::move(list));
}

std::optional<std::string> TessalScheduledTasksModel::errorMessage() const {
    return errorMessage_ ? std::optional(errorMessage_->text()) : std::nullopt;
}

void TessalScheduledTasksModel::setErrorMessage(std::optional<TessalShownText> message) {
    // Compares the sentences as shown now, before the old one is replaced. The new message is
    // stored even when they match, but the signal is then left out.
    const bool same = message ? errorMessage() == message->text() : !errorMessage_;
    errorMessage_ = std::move(message);
    if (!same) emit changed();
}

QVariantList TessalScheduledTasksModel::cards() const {
    QVariantList list;
    for (const auto& task : tasks_)
        list.push_back(TessalScheduledTaskCard::fields(task, activeTaskID_, language_.toStdString()));
    return list;
}

QString TessalScheduledTasksModel::errorMessageText() const {
    return QString::fromStdString(errorMessage().value_or(""));
}

void TessalScheduledTasksModel::setErrorMessageText(const QString& text) {
    // An empty text clears the message.
    setErrorMessage(text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
}

QString TessalScheduledTasksModel::activeTaskIDText() const {
    return activeTaskID_ ? QString::fromStdString(activeTaskID_->text()) : QString();
}

void TessalScheduledTasksModel::setLanguage(const QString& language) {
    // Cards are built for this language on each read, so a real change has to be announced.
    if (language == language_) return;
    language_ = language;
    emit changed();
}

void TessalScheduledTasksModel::removeTask(const QString& id) {
    if (const auto uuid = parsed(id)) remove(*uuid);
}

void TessalScheduledTasksModel::toggleEnabled(const QString& id) {
    const auto uuid = parsed(id);
    const auto* task = uuid ? find(*uuid) : nullptr;
    // Flips the state held in the list at this moment, not the one the caller last saw.
    if (task) setEnabled(!task->progress.isEnabled, *uuid);
}

void TessalScheduledTasksModel::runTaskNow(const QString& id) {
    if (const auto uuid = parsed(id)) runNow(*uuid);
}

QString TessalScheduledTasksModel::taskTitle(const QString& id) const {
    const auto uuid = parsed(id);
    const auto* task = uuid ? find(*uuid) : nullptr;
    // Empty for an ID that cannot be parsed or is no longer in the list.
    return task ? QString::fromStdString(task->definition.title) : QString();
}

}  // namespace tessal
