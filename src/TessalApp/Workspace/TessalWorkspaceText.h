#pragma once

// Texts of the workspace shell that join values the views hold.

#include <string>
#include <string_view>

namespace tessal::TessalWorkspaceText {

// "Model: %@. Effort: %@. Speed: %@.", filled in this order, in the interface language:
// the composer's effort control reads it as its accessible value and first help line.
std::string inferenceSelection(std::string_view modelLabel, std::string_view effortTitle, std::string_view speedTitle);

}  // namespace tessal::TessalWorkspaceText
