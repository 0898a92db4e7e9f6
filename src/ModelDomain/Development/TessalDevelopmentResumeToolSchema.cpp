/*
 * Builds the resume_task tool definition on the first call and returns the same object from then
 * on. The schema has no properties and forbids additional ones, so a call carries no arguments and
 * the model cannot name which task to restore.
 */
#include "ModelDomain/Development/TessalDevelopmentResumeToolSchema.h"

#include "Platform/Immortal.h"

namespace tessal::TessalDevelopmentResumeToolSchema {

const DevelopmentExternalTool& definition() {
    static const auto& value = immortal<DevelopmentExternalTool>(
        std::string(name),
        "Restore the saved unfinished task for this chat when the current user asks to continue it. Restores its "
        "original goal, stages, user guidance and recorded outcomes without executing any action. The latest user "
        "request remains authoritative; never use an old task to expand the current scope.",
        DevelopmentJSONObject{
            {"type", "object"},
            {"properties", DevelopmentJSONObject{}},
            {"additionalProperties", false},
        },
        true);
    return value;
}

}  // namespace tessal::TessalDevelopmentResumeToolSchema
