#pragma once

// The agent's builder of the bounded JSON reply {"ok","output","truncated"} that answers
// a tool call, passed in where a reply is composed outside the run.

#include <functional>
#include <string>

namespace tessal {

using TessalToolReplyBuilder = std::function<std::string(bool ok, const std::string& output, long long maximumBytes)>;

}  // namespace tessal
