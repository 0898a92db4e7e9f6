#pragma once

// Reduces the links found on a page to the canonical same-site list: each once, in
// order, never the page itself, at most 128.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessal::TessalWebPageLinks {

inline constexpr std::size_t maximumCount = 128;
inline constexpr std::size_t maximumURLBytes = 2048;

// Throws CancellationError, or the scope's TessalWebError for a page the policy refuses.
std::vector<std::string> sameSite(const std::vector<std::string>& links, std::string_view pageURL);

}  // namespace tessal::TessalWebPageLinks
