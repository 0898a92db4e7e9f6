#pragma once

// Where the bridge reports a failure that no caller can receive (a clean-up after the
// answer has gone): standard error, which the browser keeps in its log for the host.

#include <string_view>

namespace tessal::chrome_bridge {

// Writes `line` whole to standard error, retrying interrupted writes; a failure to
// write is dropped, since there is nowhere left to report it.
void writeStandardError(std::string_view line);

}  // namespace tessal::chrome_bridge
