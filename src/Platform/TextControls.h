#pragma once

// Which characters of a text are control characters by the one rule of
// text::containsControlCharactersOutsideEmoji, one by one, for a caller that drops them.

#include <vector>

namespace tessal::text {

// For each of `scalars`, whether it is a control or format character outside an emoji (a
// joiner between two emoji and a flag's tags are not).
std::vector<bool> controlsOutsideEmoji(const std::vector<char32_t>& scalars);

}  // namespace tessal::text
