#pragma once

// The parallel_tasks tool: its definition as offered to the model and the strict
// decoding of a call into one to three named read-only tasks.

#include <string_view>
#include <vector>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Agent/TessalParallelTask.h"

namespace tessal {

struct TessalParallelTaskTool {
    static constexpr std::string_view name = TessalDevelopmentToolName::parallelTasks;
    static constexpr std::string_view invalidMessage =
        "Provide one to three distinct named read-only tasks with bounded, nonempty prompts.";

    static constexpr std::size_t maximumTasks = 3;
    static constexpr std::size_t maximumNameBytes = 80;
    static constexpr std::size_t maximumPromptCharacters = 2000;
    static constexpr std::size_t maximumPromptBytes = 6000;

    // Read-only, with the description and input schema the model sees; built once.
    static const DevelopmentExternalTool& definition();

    // The trimmed tasks in call order. Throws DevelopmentAgentError::invalidTool
    // (invalidMessage) for anything else: another name, other arguments, not 1 to 3
    // tasks, other members, empty or oversized texts, a control character in a name, a
    // NUL in a prompt, or two names equal when lower-cased.
    static std::vector<TessalParallelTask> decode(const DevelopmentToolCall& call);
};

}  // namespace tessal
