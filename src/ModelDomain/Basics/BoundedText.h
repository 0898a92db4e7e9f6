#pragma once

#include <string>
#include <string_view>

namespace tessal {

// The longest leading part of `text` of at most `bytes` UTF-8 bytes that ends on a
// scalar boundary (empty for a count of 0 or less). No marker is added.
std::string boundedAgentPrefix(std::string_view text, long long bytes);
// The same for the trailing part.
std::string boundedAgentSuffix(std::string_view text, long long bytes);

}  // namespace tessal
