#include "TessalCore/Tools/TessalDevelopmentPlanTool.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {

namespace {

[[noreturn]] void refuse() {
    throw DevelopmentAgentError::invalidTool(std::string(TessalDevelopmentPlanTool::invalidMessage));
}

TessalDevelopmentPlanStep decodeStep(const DevelopmentJSONValue& element) {
    const DevelopmentJSONObject* object = element.objectValue();
    if (!object || object->size() != 2 || !object->count("step") || !object->count("status")) refuse();
    const std::string* step = object->at("step").stringValue();
    const std::string* status = object->at("status").stringValue();
    if (!step || !status) refuse();
    auto parsed = planStepStatusFromRaw(*status);
    if (!parsed) refuse();
    return {TessalDevelopmentTaskText::trimmed(*step), *parsed};
}

}  // namespace

TessalDevelopmentPlanUpdate TessalDevelopmentPlanTool::decode(const DevelopmentToolCall& call) {
    if (call.function.name != name) refuse();
    const DevelopmentJSONObject& arguments = call.function.arguments;
    for (const auto& [key, value] : arguments) {
        if (key != "plan" && key != "explanation") refuse();
    }
    auto plan = arguments.find("plan");
    if (plan == arguments.end()) refuse();
    const DevelopmentJSONArray* elements = plan->second.arrayValue();
    if (!elements || elements->empty() || elements->size() > TessalDevelopmentTaskLimits::maximumPlanSteps) refuse();
    TessalDevelopmentPlanUpdate update;
    for (const auto& element : *elements) update.steps.push_back(decodeStep(element));
    if (auto explanation = arguments.find("explanation"); explanation != arguments.end()) {
        const std::string* text = explanation->second.stringValue();
        if (!text ||
            !TessalDevelopmentTaskText::isValid(*text, TessalDevelopmentTaskLimits::maximumSummaryBytes, true)) {
            refuse();
        }
        update.explanation = *text;
    }
    if (!TessalDevelopmentPlanStep::isValidPlan(update.steps, false)) refuse();
    return update;
}

}  // namespace tessal
