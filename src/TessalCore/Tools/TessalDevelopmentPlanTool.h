#pragma once

// Decodes an update_plan call of the model into the staged plan it asks for, with the
// schema's bounds and the plan rule; a refusal never repeats the model's values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Tools/TessalDevelopmentPlanStep.h"

namespace tessal {

// A decoded update_plan call: the steps in the order given and the explanation.
struct TessalDevelopmentPlanUpdate {
    std::vector<TessalDevelopmentPlanStep> steps;
    std::optional<std::string> explanation;

    bool operator==(const TessalDevelopmentPlanUpdate&) const = default;
};

struct TessalDevelopmentPlanTool {
    static constexpr std::string_view name = TessalDevelopmentToolName::updatePlan;
    static constexpr std::string_view invalidMessage =
        "Provide one to twelve distinct plan steps with pending, in_progress, or completed status; at most one may be "
        "in progress.";

    // Throws DevelopmentAgentError::invalidTool with `invalidMessage` on any failure.
    static TessalDevelopmentPlanUpdate decode(const DevelopmentToolCall& call);
};

}  // namespace tessal
