/*
 * Keeps the running flag and emits changed only when it differs.
 */
#include "TessalApp/Basics/TessalScheduledRunState.h"

namespace tessal {

void TessalScheduledRunState::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit changed();
}

}  // namespace tessal
