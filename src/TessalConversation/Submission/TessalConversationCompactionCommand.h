#pragma once

// The /compact command typed into the composer, with the focus instructions after it,
// and the filter that keeps compaction turns out of a history sent to a model.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"

namespace tessal {

struct TessalConversationCompactionCommand {
    // Trimmed; empty when none were given.
    std::string focus;

    // None unless the prompt's first word, split at Unicode white space and compared
    // without letter case, is exactly "/compact".
    static std::optional<TessalConversationCompactionCommand> parse(std::string_view prompt);

    // Drops each user message holding the command and every non-user message after it,
    // up to the next ordinary user message.
    static std::vector<ChatMessage> taskHistory(const std::vector<ChatMessage>& messages);

    bool operator==(const TessalConversationCompactionCommand&) const = default;
};

}  // namespace tessal
