#pragma once

// The finding of chat links in a prompt, whose chat's bounded, quoted reference a request
// carries (the hand-off's reference, TessalChatHandoffContext). Plain C++;
// TessalLinkedChats decides which chats count as saved.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"

namespace tessal {

struct TessalLinkedChatReference {
    // The first chat link in `prompt` whose chat `accepts`: tokens split at white space,
    // brackets, parentheses, angle brackets and quotes, trimmed of ".,;:!" at both ends,
    // each parsed as a chat deep link. One linear pass; refused links are skipped.
    static std::optional<Uuid> firstLinkedChat(std::string_view prompt,
                                               const std::function<bool(const Uuid&)>& accepts);
};

}  // namespace tessal
