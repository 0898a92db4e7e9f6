#pragma once

// Whether the model, its connection and its settings must stay as they are: while the
// application shuts down, a response runs or its development stops, a scheduled task runs,
// or computer work is planned or active. The composition root sets each input as its own
// signal reports it, and the gate follows the scheduled run's value itself; the model manager, the composer's controls,
// the model menu and the workspace's approval mode follow `blockedChanged`, which comes only when the value changed.
// Main thread only.

#include <QObject>

namespace tessal {

class TessalScheduledRunState;

class TessalModelChangesGate : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool blocked READ isBlocked NOTIFY blockedChanged)
public:
    using QObject::QObject;
    // Follows `scheduledRun` from now on.
    explicit TessalModelChangesGate(const TessalScheduledRunState* scheduledRun, QObject* parent = nullptr);

    bool isBlocked() const { return shuttingDown_ || responding_ || scheduledRunning_ || computerWorking_; }
    void setShuttingDown(bool shuttingDown) { set(shuttingDown_, shuttingDown); }
    // A foreground response runs, or its development is being stopped.
    void setResponding(bool responding) { set(responding_, responding); }
    void setScheduledRunning(bool running) { set(scheduledRunning_, running); }
    // Computer work is planned or active.
    void setComputerWorking(bool working) { set(computerWorking_, working); }

signals:
    void blockedChanged();

private:
    void set(bool& input, bool value);

    bool shuttingDown_ = false;
    bool responding_ = false;
    bool scheduledRunning_ = false;
    bool computerWorking_ = false;
};

}  // namespace tessal
