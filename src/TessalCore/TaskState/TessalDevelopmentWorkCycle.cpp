#include "TessalCore/TaskState/TessalDevelopmentWorkCycle.h"

#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"

namespace tessal {

std::int64_t TessalDevelopmentWorkCycle::roundAllowance() const {
    return roundsPerCycle * static_cast<std::int64_t>(TessalDevelopmentTaskLimits::maximumPlanSteps);
}

void TessalDevelopmentWorkCycle::startRound() {
    roundsInCycle += 1;
    totalRounds += 1;
}

bool TessalDevelopmentWorkCycle::continueIfProgress(std::int64_t progressVersion) {
    if (!canStartRound()) return false;
    if (lastProgressVersion >= progressVersion) return false;
    roundsInCycle = 0;
    lastProgressVersion = progressVersion;
    return true;
}

void TessalDevelopmentWorkCycle::completedStage(std::int64_t progressVersion) {
    roundsInCycle = 0;
    lastProgressVersion = progressVersion;
}

}  // namespace tessal
