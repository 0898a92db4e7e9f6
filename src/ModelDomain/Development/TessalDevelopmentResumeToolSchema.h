#pragma once

#include <string_view>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/TessalDevelopmentToolName.h"

// The resume_task tool, read-only, taking an empty object.
namespace tessal::TessalDevelopmentResumeToolSchema {

inline constexpr std::string_view name = TessalDevelopmentToolName::resumeTask;
const DevelopmentExternalTool& definition();

}  // namespace tessal::TessalDevelopmentResumeToolSchema
