#pragma once

// The in-application scheduler: the user's scheduled tasks from scheduled-tasks.json,
// a 15-second ticker that launches at most one due task at a time, and the record of
// each run's outcome. Every change is published at once and written by the store writer,
// never on the main thread; a write that fails says so and leaves the tasks unwritable
// for the rest of the run, and a run's end counts as committed once it is written. Main
// thread only; the run itself is the application model's `execute` hook on a worker. Views read
// `cards`; the application model installs the hooks and calls `start` and `shutdown`.
// A model made without a store holds no tasks and refuses every change.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalScheduledTaskActivity.h"
#include "TessalApp/Basics/TessalStoreSaves.h"
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"
#include "TessalConversation/Runs/TessalRunHandle.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"
#include "TessalCore/Schedules/TessalScheduledTaskStore.h"

namespace tessal {

class TessalScheduledTasksModel : public QObject, public TessalScheduledTaskActivity {
    Q_OBJECT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText WRITE setErrorMessageText NOTIFY changed)
    Q_PROPERTY(QString activeTaskID READ activeTaskIDText NOTIFY changed)
    Q_PROPERTY(bool writable READ isWritable NOTIFY changed)
    // "en", "tr" or "uk": the language of the cards' dates.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
public:
    // Delivers a run's result; main thread, at most once.
    using Finish = std::function<void(TessalScheduledTaskRunResult)>;
    // Starts one run of the launched task (its last run is the new running run). The
    // handle's stop is the stop signal; the hook calls `finish` on the main thread.
    using Execute = std::function<void(const TessalScheduledTask& task, const TessalRunHandle& run, Finish finish)>;
    static constexpr int tickIntervalMilliseconds = 15'000;

    explicit TessalScheduledTasksModel(QObject* parent = nullptr);
    // Loads the store and repairs the runs left running when the application closed.
    TessalScheduledTasksModel(TessalScheduledTaskStore store, std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    std::function<bool()> canRun;
    Execute execute;

    // Runs one tick at once, then one every 15 s.
    virtual void start();
    // Stops the ticker and the running task for good.
    virtual void shutdown();
    void tick();

    bool save(const TessalScheduledTask& task);
    void remove(const Uuid& id);
    void setEnabled(bool enabled, const Uuid& id);
    void runNow(const Uuid& id);
    void stop();
    bool attachConversation(const Uuid& conversationID, const Uuid& runID);

    // The run in progress, if any, so that the shut-down waits for it.
    virtual std::optional<TessalRunHandle> execution() const { return execution_; }
    // The chat the running task's current run writes into, if a task runs.
    std::optional<Uuid> activeRunConversationID() const override;
    virtual std::vector<TessalScheduledTask> tasks() const { return tasks_; }
    std::optional<Uuid> activeTaskID() const override { return activeTaskID_; }
    // The running run while no stop is pending.
    std::optional<TessalScheduledTaskRun> reviewableRun() const;
    const std::set<Uuid>& committedTerminalRunIDs() const { return committedTerminalRunIDs_; }
    // The error as it reads now; kept as a shown text, so that it follows the language.
    std::optional<std::string> errorMessage() const;
    void setErrorMessage(std::optional<TessalShownText> message);
    bool isWritable() const { return writable_; }
    bool isShutDown() const { return isShutDown_; }
    const std::shared_ptr<Clock>& clock() const { return clock_; }

    // The view's side, by identifiers in text form.
    QVariantList cards() const;
    QString errorMessageText() const;
    void setErrorMessageText(const QString& text);
    QString activeTaskIDText() const;
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    Q_INVOKABLE void removeTask(const QString& id);
    Q_INVOKABLE void toggleEnabled(const QString& id);
    Q_INVOKABLE void runTaskNow(const QString& id);
    Q_INVOKABLE void stopTask() { stop(); }
    Q_INVOKABLE QString taskTitle(const QString& id) const;

signals:
    void changed();

private:
    const TessalScheduledTask* find(const Uuid& id) const;
    void launch(const TessalScheduledTask& task, bool byHand);
    void finish(const Uuid& taskID, const Uuid& runID, const TessalRunHandle& run, TessalScheduledTaskRunResult result);
    bool commit(std::vector<TessalScheduledTask> tasks);
    void write(const std::vector<TessalScheduledTask>& tasks);
    void written(std::uint64_t revision, std::exception_ptr failure);
    void publish(std::vector<TessalScheduledTask> tasks);
    void recordCommittedTerminalRuns(const std::vector<TessalScheduledTask>& tasks);
    // Connects the error to TessalLanguageChanges, so that views read it again.
    void followLanguage();
    void setStorageError(std::string key, std::string fallback, const std::exception_ptr& error);

    std::vector<TessalScheduledTask> tasks_;
    std::optional<TessalShownText> errorMessage_;
    std::optional<Uuid> activeTaskID_;
    std::set<Uuid> committedTerminalRunIDs_;
    std::optional<TessalScheduledTaskStore> store_;
    std::shared_ptr<Clock> clock_;
    QTimer* timer_ = nullptr;
    std::optional<TessalRunHandle> execution_;
    bool writable_ = true;
    bool isShutDown_ = false;
    bool stopRequested_ = false;
    QString language_ = QStringLiteral("en");
    // The lists handed to the writer and not answered for yet.
    std::map<std::uint64_t, std::vector<TessalScheduledTask>> unanswered_;
    std::unique_ptr<TessalStoreSaves<std::vector<TessalScheduledTask>>> saves_;
};

}  // namespace tessal
