#pragma once

#include <string_view>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"

// The resume_task tool, read-only, taking an empty object.
namespace tessal::TessalDevelopmentResumeToolSchema {

inline constexpr std::string_view name = TessalDevelopmentToolName::resumeTask;
const DevelopmentExternalTool& definition();

}  // namespace tessal::TessalDevelopmentResumeToolSchema
