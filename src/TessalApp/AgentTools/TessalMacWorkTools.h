#pragma once

// The agent's desktop tools as the model sees them: names, descriptions, argument
// schemas and read-only flags, in the order they are offered. The window list and
// screenshot tools are TessalMacWorkScreenshots.h's and always follow these.

#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentExternalTool.h"

namespace tessal::TessalMacWorkTools {

// The seven tools, apps, open_app, inspect, click, type_text, press_key, open_project.
const std::vector<DevelopmentExternalTool>& definitions();
// The six offered here: every definition but tessal_mac_open_project, which only opens
// projects in an application this system does not run on.
std::vector<DevelopmentExternalTool> offeredDefinitions();
// The definition named exactly `name` (letter case counts), else null.
const DevelopmentExternalTool* definition(std::string_view name);

}  // namespace tessal::TessalMacWorkTools
