#pragma once

#include "ModelDomain/Development/DevelopmentToolDefinition.h"

// The create_folder and open_project_folder tools (simple form).
namespace tessal::TessalDevelopmentFolderToolSchema {

const DevelopmentToolDefinition& definition();
const DevelopmentToolDefinition& openDefinition();

}  // namespace tessal::TessalDevelopmentFolderToolSchema
