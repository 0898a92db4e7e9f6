/*
 * Folds four inputs into one blocked value, and announces a setter's effect only when that
 * combined value flips.
 */
#include "TessalApp/Basics/TessalModelChangesGate.h"

#include "TessalApp/Basics/TessalScheduledRunState.h"

namespace tessal {

TessalModelChangesGate::TessalModelChangesGate(const TessalScheduledRunState* scheduledRun, QObject* parent)
    : QObject(parent) {
    setScheduledRunning(scheduledRun->isRunning());
    connect(scheduledRun, &TessalScheduledRunState::changed, this,
            [this, scheduledRun] { setScheduledRunning(scheduledRun->isRunning()); });
}

void TessalModelChangesGate::set(bool& input, bool value) {
    if (input == value) return;
    const bool was = isBlocked();
    input = value;
    // With responding_ already true, turning scheduledRunning_ on leaves the result true, so
    // nothing is emitted.
    if (isBlocked() != was) emit blockedChanged();
}

}  // namespace tessal
