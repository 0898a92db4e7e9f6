/*
 * Builds the update_plan tool definition as nested JSON objects, from the innermost property
 * outwards, and returns a reference to the same object on every call. The schema describes an
 * object with a required plan, an array of step and status pairs, and an optional explanation. It
 * only tells the model what to send; nothing here checks the arguments of a call.
 */
#include "ModelDomain/Development/TessalDevelopmentPlanToolSchema.h"

#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Immortal.h"

namespace tessal::TessalDevelopmentPlanToolSchema {

const DevelopmentExternalTool& definition() {
    // The lambda runs on the first call only, and C++ lets concurrent first callers wait for that
    // one initialisation.
    static const auto& value = immortal<DevelopmentExternalTool>([] {
        using Object = DevelopmentJSONObject;
        using Array = DevelopmentJSONArray;
        // JSON Schema counts maxLength in characters, so the byte limit has to be told to the
        // model in the description.
        Object step{
            {"type", "string"},
            {"description", "A distinct meaningful stage, at most 512 UTF-8 bytes."},
            {"minLength", 1},
            {"maxLength", 512},
        };
        Object status{
            {"type", "string"},
            {"enum", Array{"pending", "in_progress", "completed"}},
        };
        Object item{
            {"type", "object"},
            {"additionalProperties", false},
            {"required", Array{"step", "status"}},
            {"properties", Object{{"step", step}, {"status", status}}},
        };
        // maxItems follows maximumPlanSteps (12), while the tool description below spells the
        // number out as twelve, so the two must change together.
        Object plan{
            {"type", "array"},
            {"minItems", 1},
            {"maxItems", static_cast<double>(TessalDevelopmentTaskLimits::maximumPlanSteps)},
            {"items", item},
        };
        Object explanation{
            {"type", "string"},
            {"description", "A brief reason for this plan update; at most 1,024 UTF-8 bytes."},
            {"maxLength", 1024},
        };
        Object schema{
            {"type", "object"},
            {"additionalProperties", false},
            {"required", Array{"plan"}},
            {"properties", Object{{"explanation", explanation}, {"plan", plan}}},
        };
        return DevelopmentExternalTool(
            std::string(name),
            "Save or update the current task's staged implementation plan. Use one to twelve meaningful steps, at "
            "most one in progress, and mark a step completed only after its actual work and verification are done. "
            "This records progress; it does not execute files, commands, or integrations.",
            std::move(schema), true);
    }());
    return value;
}

}  // namespace tessal::TessalDevelopmentPlanToolSchema
