#pragma once

#include <optional>
#include <string>

namespace tessal {

// The sentence that refuses a command when bubblewrap cannot confine it here, or
// nullopt when it can. Commands are never run unconfined.
std::optional<std::string> sandboxUnavailableMessage();

}  // namespace tessal
