#pragma once

// Whether a scheduled task's run executes now: one announced value that the scheduled runs
// set, and that every feature a run holds back reads and follows itself (`changed` comes
// only when the value changed). The application model builds it below the features and
// hands it to each. Main thread only.

#include <QObject>

namespace tessal {

class TessalScheduledRunState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY changed)
public:
    using QObject::QObject;

    bool isRunning() const { return running_; }
    void setRunning(bool running);
    // A feature built without the value (in a test of its own) sees no run.
    static bool running(const TessalScheduledRunState* state) { return state && state->isRunning(); }

signals:
    void changed();

private:
    bool running_ = false;
};

}  // namespace tessal
