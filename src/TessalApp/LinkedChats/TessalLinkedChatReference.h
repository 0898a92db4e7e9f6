#pragma once

// The bounded, quoted reference of another saved chat that a request linking it carries
// (at most 3,600 bytes under the title "Context from another chat"), and the finding of
// chat links in a prompt. Plain C++ over a Conversation value; the application model
// decides which chats count as saved (LinkedChats/AppModelLinkedChats.cpp).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

struct TessalLinkedChatReference {
    static constexpr std::size_t referenceBytes = 3600;

    // The reference text of `conversation` (never empty, at most 3,600 bytes).
    static std::string reference(const Conversation& conversation);

    // The first chat link in `prompt` whose chat `accepts`: tokens split at white space,
    // brackets, parentheses, angle brackets and quotes, trimmed of ".,;:!" at both ends,
    // each parsed as a chat deep link. One linear pass; refused links are skipped.
    static std::optional<Uuid> firstLinkedChat(std::string_view prompt,
                                               const std::function<bool(const Uuid&)>& accepts);

    // The debug-literal form of the longest prefix of `text` that fits `limit` bytes.
    static std::string quoted(std::string_view text, std::size_t limit);
};

}  // namespace tessal
