#pragma once

// Checks a resume_task call of the model: it takes no arguments at all.

#include <string_view>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"

namespace tessal {

struct TessalDevelopmentResumeTool {
    static constexpr std::string_view name = TessalDevelopmentToolName::resumeTask;
    static constexpr std::string_view invalidMessage =
        "resume_task takes no arguments and restores only this chat's unfinished task.";

    // Throws DevelopmentAgentError::invalidTool with `invalidMessage` for another name
    // or any argument.
    static void validate(const DevelopmentToolCall& call);
};

}  // namespace tessal
