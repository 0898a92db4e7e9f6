#pragma once

// The bytes of conversations.json: one compact JSON array of chats, in list order.
// Reading goes through the fast reader and falls back to the strict one, whose error
// then names the failing key, so both always agree on what a file holds.

#include <string>
#include <string_view>
#include <vector>

#include "TessalConversation/History/Conversation.h"

namespace tessal::ConversationHistoryCoding {

// Compact, unsorted, "/" escaped, dates as seconds since 2001.
std::string encode(const std::vector<Conversation>& conversations);
// The same appended to `out` (a buffer kept from save to save).
void encode(const std::vector<Conversation>& conversations, std::string& out);

// Throws DecodingError for anything that is not an array of chats.
std::vector<Conversation> decode(std::string_view bytes);
// The same for bytes followed by JsonCursorReader::padding readable bytes (a buffer read with
// that much to spare), which the fast reader then reads in place.
std::vector<Conversation> decodePadded(std::string_view bytes);
// The same through the strict reader alone.
std::vector<Conversation> decodeStrict(std::string_view bytes);
// Whether this thread keeps a reader and its buffers from its last decoding: after a small
// document only, as a history's would hold several times its size for the thread's life.
bool keepsReader();

}  // namespace tessal::ConversationHistoryCoding
