#include "TessalCore/Agent/DevelopmentRun.h"

namespace tessal {

std::optional<DevelopmentPause> DevelopmentRun::endRound()
{
    // The round is kept whole; the batch's answers and steering follow it.
    exchanges.emplace_back(roundMessages);
    if (!answerMessages.empty())
        exchanges.emplace_back(answerMessages);
    if (!pendingSteering.empty()) {
        exchanges.push_back(DevelopmentAgent::steeringExchange(pendingSteering));
        appliedSteering.insert(appliedSteering.end(), pendingSteering.begin(), pendingSteering.end());
        runControl.appliedGuidance();
    }
    runControl.finishRound();
    if (runControl.progressVersion > progressVersionAtRoundStart)
        recoveryReminders = 0;
    return std::nullopt;
}

}  // namespace tessal
