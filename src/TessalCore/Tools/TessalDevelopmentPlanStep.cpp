#include "TessalCore/Tools/TessalDevelopmentPlanStep.h"

#include <algorithm>
#include <set>

#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Crypto.h"
#include "Platform/Text.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {

std::string_view toRaw(TessalDevelopmentPlanStepStatus status) {
    switch (status) {
        case TessalDevelopmentPlanStepStatus::pending:
            return "pending";
        case TessalDevelopmentPlanStepStatus::inProgress:
            return "in_progress";
        case TessalDevelopmentPlanStepStatus::completed:
            return "completed";
    }
    return "pending";
}

std::optional<TessalDevelopmentPlanStepStatus> planStepStatusFromRaw(std::string_view raw) {
    if (raw == "pending") return TessalDevelopmentPlanStepStatus::pending;
    if (raw == "in_progress") return TessalDevelopmentPlanStepStatus::inProgress;
    if (raw == "completed") return TessalDevelopmentPlanStepStatus::completed;
    return std::nullopt;
}

std::string TessalDevelopmentPlanStep::id() const { return crypto::sha256Hex(title); }

bool TessalDevelopmentPlanStep::isValidPlan(const std::vector<TessalDevelopmentPlanStep>& steps, bool allowsEmpty) {
    if (steps.empty()) return allowsEmpty;
    if (steps.size() > TessalDevelopmentTaskLimits::maximumPlanSteps) return false;
    auto inProgress = std::count_if(steps.begin(), steps.end(), [](const TessalDevelopmentPlanStep& step) {
        return step.status == TessalDevelopmentPlanStepStatus::inProgress;
    });
    if (inProgress > 1) return false;
    std::set<std::string> titles;
    for (const auto& step : steps) {
        if (!TessalDevelopmentTaskText::isValid(step.title, TessalDevelopmentTaskLimits::maximumStepBytes, false)) {
            return false;
        }
        if (!titles.insert(text::nfc(step.title)).second) return false;
    }
    return true;
}

}  // namespace tessal
