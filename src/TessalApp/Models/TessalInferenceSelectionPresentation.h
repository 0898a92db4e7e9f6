#pragma once

// The composer's names for the current inference choice: the model text of the
// selection label (with the Auto prefix), the response speed's title and the effort
// levels' titles. Plain functions; the label and the popover are QML views.

#include <string>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Providers/TessalResponseSpeed.h"

namespace tessal {

namespace TessalInferenceSelectionPresentation {
// "Auto model" for an empty name, "Auto · name" while Auto is on, else the name.
std::string modelName(const std::string& name, bool automatic);
std::string speedTitle(TessalResponseSpeed speed);
}  // namespace TessalInferenceSelectionPresentation

namespace TessalEffortPresentation {
// "Auto", "Low", "Medium", "High", "Extra High", "Max", "Ultra".
std::string title(AgentEffort effort);
}  // namespace TessalEffortPresentation

}  // namespace tessal
