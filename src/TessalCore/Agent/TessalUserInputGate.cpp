/*
 * Turns a handler that answers later into a blocking call, and lets only an answer that fits the
 * request through.
 */
#include "TessalCore/Agent/TessalUserInputGate.h"

#include "Platform/Error.h"
#include "TessalCore/Agent/TessalUserInputTool.h"

namespace tessal {

TessalUserInputResponse TessalUserInputGate::askUser(const TessalUserInputRequest& request,
                                                     const TessalUserInputHandler& handler, std::stop_token cancel) {
    // The handler gets the reply's own token instead of `cancel`, because the questions must also
    // disappear once an answer or a failure has ended the wait.
    TessalUserInputResponse response = awaitReply<TessalUserInputResponse>(
        cancel, [&](OneShotReply<TessalUserInputResponse> reply) { handler(request, reply.withdrawn(), reply); });
    // An answer that raced the cancellation is not used.
    if (cancel.stop_requested()) throw CancellationError();
    TessalUserInputTool::validate(response, request);
    return response;
}

}  // namespace tessal
