// Decodes arbitrary bytes as conversations.json through the fast reader the history
// store uses and through the strict reader alone: both must give the same chats or
// both refuse, and what decodes must encode and decode again to the same chats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Json.h"
#include "TessalConversation/History/ConversationHistoryCoding.h"

namespace {

using Chats = std::vector<tessal::Conversation>;

template <typename Decode>
std::optional<Chats> attempt(Decode decode) {
    try {
        return decode();
    } catch (const tessal::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto fast = attempt([&] { return tessal::ConversationHistoryCoding::decode(bytes); });
    const auto strict = attempt([&] { return tessal::ConversationHistoryCoding::decodeStrict(bytes); });
    if (fast.has_value() != strict.has_value()) std::abort();
    if (!fast) return 0;
    if (!(*fast == *strict)) std::abort();
    const auto again = tessal::ConversationHistoryCoding::decode(tessal::ConversationHistoryCoding::encode(*fast));
    if (!(again == *fast)) std::abort();
    return 0;
}
