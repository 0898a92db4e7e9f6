#pragma once

// The one line of text a development event shows in the status line, the reply's
// activity, the inspector's event list and the terminal: the run's own message (one the
// run made from the localization tables made again in the language of this moment), or
// the application's localized text for the few well-known events (a failed checkpoint
// save, project-item moves, folders, parallel helpers, questions).

#include <string>

#include "ModelDomain/Basics/DevelopmentEvent.h"

namespace tessal {

// Looked up in the interface language of this moment; never fails.
std::string localizedMessage(const DevelopmentEvent& event);

}  // namespace tessal
