/*
 * Cuts text to a byte limit by shrinking the cut until the piece is valid UTF-8; excerpt builds on
 * prefix for its head and for very small limits.
 */
#include "TessalCore/Conversation/TessalConversationCompactionText.h"

#include <algorithm>

#include "Platform/Text.h"

namespace tessal::TessalConversationCompactionText {

std::string prefix(std::string_view text, std::int64_t bytes) {
    std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(bytes, 0)), text.size());
    while (size > 0 && !text::isValidUtf8(text.substr(0, size))) --size;
    return std::string(text.substr(0, size));
}

std::string excerpt(std::string_view text, std::int64_t bytes) {
    if (static_cast<std::int64_t>(text.size()) <= bytes) return std::string(text);
    if (bytes <= 19) return prefix(omissionMarker, bytes);
    std::string head = prefix(text, (bytes - 18) / 2);
    // With a limit of 100, the head gets 41 bytes and the tail 40, which with the 19-byte marker
    // makes exactly 100.
    const auto tailBytes = static_cast<std::size_t>((bytes - 19) / 2);
    std::size_t start = text.size() - std::min(tailBytes, text.size());
    while (start < text.size() && !text::isValidUtf8(text.substr(start))) ++start;
    return head + std::string(omissionMarker) + std::string(text.substr(start));
}

}  // namespace tessal::TessalConversationCompactionText
