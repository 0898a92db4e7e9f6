#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

#include "Platform/Text.h"

namespace tessal {
namespace {

// The length in bytes of the UTF-8 sequence that starts at `at`, and its scalar; an
// invalid byte counts as one byte that is not white space.
std::pair<std::size_t, char32_t> scalarAt(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (at + length > text.size())
        return {1, 0xFFFD};
    const auto scalars = text::scalars(text.substr(at, length));
    return {length, scalars.size() == 1 ? scalars.front() : char32_t{0xFFFD}};
}

}  // namespace

std::optional<TessalConversationCompactionCommand> TessalConversationCompactionCommand::parse(std::string_view prompt)
{
    std::size_t at = 0;
    while (at < prompt.size()) {
        const auto [length, scalar] = scalarAt(prompt, at);
        if (!text::isWhitespace(scalar))
            break;
        at += length;
    }
    if (at == prompt.size())
        return std::nullopt;
    const std::size_t wordStart = at;
    std::size_t separatorLength = 0;
    while (at < prompt.size()) {
        const auto [length, scalar] = scalarAt(prompt, at);
        if (text::isWhitespace(scalar)) {
            separatorLength = length;
            break;
        }
        at += length;
    }
    if (text::lowercased(prompt.substr(wordStart, at - wordStart)) != "/compact")
        return std::nullopt;
    TessalConversationCompactionCommand command;
    if (separatorLength > 0)
        command.focus = text::trimmed(prompt.substr(at + separatorLength));
    return command;
}

std::vector<ChatMessage> TessalConversationCompactionCommand::taskHistory(const std::vector<ChatMessage>& messages)
{
    std::vector<ChatMessage> kept;
    bool skipping = false;
    for (const ChatMessage& message : messages) {
        if (message.role == "user") {
            skipping = parse(message.content).has_value();
            if (!skipping)
                kept.push_back(message);
        } else if (!skipping) {
            kept.push_back(message);
        }
    }
    return kept;
}

}  // namespace tessal
