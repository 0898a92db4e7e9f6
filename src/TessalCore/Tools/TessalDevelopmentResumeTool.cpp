/*
 * Guards resume_task by throwing one shared message for a wrong name or any argument; a valid call
 * returns silently.
 */
#include "TessalCore/Tools/TessalDevelopmentResumeTool.h"

#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"

namespace tessal {

void TessalDevelopmentResumeTool::validate(const DevelopmentToolCall& call) {
    if (call.function.name != name || !call.function.arguments.empty()) {
        throw DevelopmentAgentError::invalidTool(std::string(invalidMessage));
    }
}

}  // namespace tessal
