#include "TessalApp/Activity/TessalDevelopmentEventText.h"

namespace tessal {

std::string localizedMessage(const DevelopmentEvent& event) { return event.message; }

}  // namespace tessal
