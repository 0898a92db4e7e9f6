#pragma once

// Texts of the workspace shell that join values the views hold, and the status lines of
// a chosen folder that is not open.

#include <string>
#include <string_view>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalWorkspaceText {

// "Model: %@. Effort: %@. Speed: %@.", filled in this order, in the interface language:
// the composer's effort control reads it as its accessible value and first help line.
std::string inferenceSelection(std::string_view modelLabel, std::string_view effortTitle, std::string_view speedTitle);

// The chosen folder's open failed: "Project unavailable · Open it again or choose another project."
TessalShownText projectUnavailable();
// The chosen folder is not open yet: "Open this project to enable local edits."
TessalShownText openProjectForEdits();

}  // namespace tessal::TessalWorkspaceText
