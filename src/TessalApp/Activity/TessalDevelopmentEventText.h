#pragma once

// The text a development event shows in the status line, the activity log and the
// terminal, in the interface language. The one place that turns an event into words.

#include <string>

#include "ModelDomain/Basics/DevelopmentEvent.h"

namespace tessal {

// For now the agent's own message; the localized renderings take its place here.
std::string localizedMessage(const DevelopmentEvent& event);

}  // namespace tessal
