#pragma once

// Byte cuts of compaction texts that never split a scalar: a prefix, and an excerpt that
// keeps a head and a tail around an omission marker.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessal::TessalConversationCompactionText {

// A line feed, "[... omitted ...]", a line feed: 19 bytes.
inline constexpr std::string_view omissionMarker = "\n[... omitted ...]\n";

// The longest prefix of at most `bytes` bytes that is valid UTF-8.
std::string prefix(std::string_view text, std::int64_t bytes);
// `text` when it fits; else the head, the marker and the tail, never over `bytes` bytes.
std::string excerpt(std::string_view text, std::int64_t bytes);

}  // namespace tessal::TessalConversationCompactionText
