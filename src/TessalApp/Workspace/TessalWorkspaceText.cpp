/*
 * Looks up the workspace's texts by key in the application's text bundle, each with its English
 * wording beside it; the status lines are returned as keyed values, not finished strings.
 */
#include "TessalApp/Workspace/TessalWorkspaceText.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalWorkspaceText {

// The placeholders are all alike, so the order of the arguments alone decides which value lands
// where.
std::string inferenceSelection(std::string_view modelLabel, std::string_view effortTitle, std::string_view speedTitle) {
    return TessalAppText::bundle().format(
        "workspaceInferenceSelection", "Model: %@. Effort: %@. Speed: %@.",
        {TessalFormatArgument(std::string(modelLabel)), TessalFormatArgument(std::string(effortTitle)),
         TessalFormatArgument(std::string(speedTitle))});
}

TessalShownText projectUnavailable() {
    return TessalShownText::key("statusProjectUnavailable",
                                "Project unavailable · Open it again or choose another project.");
}

TessalShownText openProjectForEdits() {
    return TessalShownText::key("statusOpenProjectForEdits", "Open this project to enable local edits.");
}

}  // namespace tessal::TessalWorkspaceText
