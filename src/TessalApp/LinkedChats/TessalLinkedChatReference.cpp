/*
 * Finds the first acceptable chat link in a prompt in one pass. The text is split at separators,
 * each piece loses the punctuation around it, and pieces with the link scheme go to the parser. A
 * piece that fails to parse or that the caller's accepts refuses is skipped, and the scan goes on.
 */
#include "TessalApp/LinkedChats/TessalLinkedChatReference.h"

#include "Platform/Text.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"

namespace tessal {
namespace {

// A prompt's token separators: Unicode space separators, tab to carriage return, NEL,
// and the brackets and quotes that set a link apart.
bool isSeparator(char32_t scalar) {
    switch (scalar) {
        case U'(':
        case U')':
        case U'<':
        case U'>':
        case U'[':
        case U']':
        case U'"':
        case U'\'':
        case U'`':
        case U'\t':
        case U'\n':
        case U'\v':
        case U'\f':
        case U'\r':
        case 0x85:
        case U' ':
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // Covers the spaces of fixed width; the zero-width space U+200B lies just outside and
            // does not split.
            return scalar >= 0x2000 && scalar <= 0x200A;
    }
}

// Trims the ends alone, so the colon inside a link stays. A bare "tessal:" shrinks to six bytes
// and then fails the length test in firstLinkedChat.
std::string_view trimLinkPunctuation(std::string_view token) {
    const std::string_view cut = ".,;:!";
    while (!token.empty() && cut.find(token.front()) != std::string_view::npos) token.remove_prefix(1);
    while (!token.empty() && cut.find(token.back()) != std::string_view::npos) token.remove_suffix(1);
    return token;
}

}  // namespace

std::optional<Uuid> TessalLinkedChatReference::firstLinkedChat(std::string_view prompt,
                                                               const std::function<bool(const Uuid&)>& accepts) {
    std::size_t tokenStart = 0;
    std::size_t offset = 0;
    auto examine = [&](std::size_t end) -> std::optional<Uuid> {
        const std::string_view token = trimLinkPunctuation(prompt.substr(tokenStart, end - tokenStart));
        // Every chat link starts with its scheme; the parser sees nothing else.
        if (token.size() < 7 || text::lowercased(token.substr(0, 7)) != "tessal:") return std::nullopt;
        const auto link = TessalChatDeepLink::parse(token);
        if (!link || !accepts(link->conversationID)) return std::nullopt;
        return link->conversationID;
    };
    while (offset < prompt.size()) {
        const auto scalar = text::scalarAt(prompt, offset);
        // Advances by at least one byte so that malformed UTF-8 cannot stall the loop; such a byte
        // stays part of its token.
        const std::size_t length = std::max<std::size_t>(1, scalar.length);
        if (scalar.valid && isSeparator(scalar.value)) {
            if (const auto found = examine(offset)) return found;
            tokenStart = offset + length;
        }
        offset += length;
    }
    // The last token has no separator after it. An empty prompt also ends here, with an empty
    // token and no result.
    return examine(prompt.size());
}

}  // namespace tessal
