#pragma once

// Scheduled tasks, their 15-second timer and their runs. Start-up starts the timer,
// shut-down stops it and waits for a run in progress; so far there are no tasks and
// nothing runs.

#include <QObject>
#include <optional>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalRunHandle.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal {

class TessalScheduledTasksModel : public QObject {
    Q_OBJECT
public:
    explicit TessalScheduledTasksModel(QObject* parent = nullptr) : QObject(parent) {}

    virtual void start() {}
    virtual void shutdown() {}
    // The scheduled run in progress, if any.
    virtual std::optional<TessalRunHandle> execution() const { return std::nullopt; }
    // The chat the running task's current run writes into, if a task runs.
    virtual std::optional<Uuid> activeRunConversationID() const { return std::nullopt; }
    // The tasks in their list order, each with its latest run.
    virtual std::vector<TessalScheduledTask> tasks() const { return {}; }
    // The task whose run is executing, if any.
    virtual std::optional<Uuid> activeTaskID() const { return std::nullopt; }

signals:
    void changed();
};

}  // namespace tessal
