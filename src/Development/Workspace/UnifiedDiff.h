#pragma once

// The diff shown for an agent change: one hunk that removes every old line and adds
// every new line, without context lines or line matching.

#include <optional>
#include <string>

namespace tessal {

// "--- a/<path>" (or "--- /dev/null" without `before`), "+++ b/<path>", the hunk header,
// then the old lines prefixed with "-" and the new ones with "+", each ending in a line
// feed. Empty when `before` equals `after`.
std::string unifiedDiff(const std::string& path, const std::optional<std::string>& before, const std::string& after);

}  // namespace tessal
