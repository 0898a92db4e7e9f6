#pragma once

// The bounded, quoted reference of a chat that a hand-off carries into its destination,
// and the check of a hand-off request. Pure text work on a saved chat; the reference is
// data under its preamble, never instructions, and every value in it is quoted so that
// no line of it can pass for one.

#include <optional>
#include <string>
#include <string_view>

#include "TessalConversation/History/Conversation.h"

namespace tessal::TessalChatHandoffContext {

inline constexpr std::size_t referenceBytes = 3'600;
inline constexpr std::size_t recentLinesBytes = 1'400;
inline constexpr std::size_t requestCharacters = 3'000;  // grapheme clusters
inline constexpr std::size_t requestBytes = 12'000;

// Never empty, at most `referenceBytes` UTF-8 bytes, cut on scalar boundaries.
std::string reference(const Conversation& conversation);

// The sentence to show for an unusable request (checked trimmed), none for a usable one.
std::optional<std::string> requestError(std::string_view request);

// The longest leading part within `bytes` UTF-8 bytes that ends on a scalar boundary.
std::string_view prefix(std::string_view text, long long bytes);
// The escaped, double-quoted form of the longest prefix whose quoted form fits `bytes`.
std::string quoted(std::string_view text, std::size_t bytes);

}  // namespace tessal::TessalChatHandoffContext
