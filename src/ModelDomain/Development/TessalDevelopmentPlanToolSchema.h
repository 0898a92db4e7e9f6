#pragma once

#include <string_view>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"

// The update_plan tool, read-only, as an external tool with a raw schema.
namespace tessal::TessalDevelopmentPlanToolSchema {

inline constexpr std::string_view name = TessalDevelopmentToolName::updatePlan;
const DevelopmentExternalTool& definition();

}  // namespace tessal::TessalDevelopmentPlanToolSchema
