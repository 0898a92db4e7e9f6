/*
 * Turns a handler's later answer into a blocking yes or no, bound to the current task's stop
 * token.
 */
#include "TessalCore/Agent/DevelopmentApproval.h"

#include "Platform/Task.h"

namespace tessal::DevelopmentApproval {

bool approve(const CommandApproval& approval, const DevelopmentRunParameters::ApproveCommand& handler) {
    return awaitReply<bool>(task::currentStopToken(), [&](OneShotReply<bool> reply) {
        // Replying here keeps the wait from lasting until cancellation when nobody can answer.
        if (!handler) {
            reply(false);
            return;
        }
        handler(approval, std::move(reply));
    });
}

}  // namespace tessal::DevelopmentApproval
