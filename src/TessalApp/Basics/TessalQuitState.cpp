/*
 * Latches quitting once, requesting the stop before it signals quitStarted.
 */
#include "TessalApp/Basics/TessalQuitState.h"

namespace tessal {

void TessalQuitState::beginQuit() {
    if (quitting_) return;
    quitting_ = true;
    stop_.request_stop();
    emit quitStarted();
}

}  // namespace tessal
