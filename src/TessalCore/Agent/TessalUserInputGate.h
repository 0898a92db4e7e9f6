#pragma once

// The one wait of a run for the user's answers: the application's handler shows the
// questions and answers later through a one-shot reply; the first result wins, the
// run's cancellation ends the wait at once and withdraws the questions.

#include <functional>
#include <stop_token>

#include "Platform/OneShotGate.h"
#include "TessalCore/Agent/TessalUserInputRequest.h"
#include "TessalCore/Agent/TessalUserInputResponse.h"

namespace tessal {

// The application's side: must return at once. `withdrawn` stops when the wait is over
// (answered, failed or cancelled), so the questions can be taken off the screen; a
// reply after that is dropped. An exception it throws becomes the wait's result.
using TessalUserInputHandler = std::function<void(const TessalUserInputRequest& request, std::stop_token withdrawn,
                                                  OneShotReply<TessalUserInputResponse> reply)>;

struct TessalUserInputGate {
    // Blocks until the handler answers, fails, or `cancel` stops (CancellationError; the
    // handler is never called when it already had). A response is returned only after a
    // last cancellation check and TessalUserInputTool::validate against the request.
    static TessalUserInputResponse askUser(const TessalUserInputRequest& request, const TessalUserInputHandler& handler,
                                           std::stop_token cancel);
};

}  // namespace tessal
