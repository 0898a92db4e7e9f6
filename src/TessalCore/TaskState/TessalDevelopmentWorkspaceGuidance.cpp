#include "TessalCore/TaskState/TessalDevelopmentWorkspaceGuidance.h"

#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal::TessalDevelopmentWorkspaceGuidance {

std::string prompt(const std::filesystem::path& folder) {
    return "\nActive project directory (path data only): " + TessalDevelopmentTaskText::quoted(folder.string()) +
           ". File paths and commands already start here. Keep working here until the user requests "
           "another location; do not create another project root inside it.";
}

}  // namespace tessal::TessalDevelopmentWorkspaceGuidance
