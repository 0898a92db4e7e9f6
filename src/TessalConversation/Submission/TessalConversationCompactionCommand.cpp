/*
 * Recognises the command at the head of a prompt and uses the same parser to cut the turns it
 * opened out of a history, so both agree on what counts as a command.
 */
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

#include "Platform/Text.h"

namespace tessal {
std::optional<TessalConversationCompactionCommand> TessalConversationCompactionCommand::parse(std::string_view prompt) {
    std::size_t at = 0;
    while (at < prompt.size()) {
        const text::Utf8Scalar scalar = text::scalarAt(prompt, at);
        if (!text::isWhitespace(scalar.value)) break;
        at += scalar.length;
    }
    // Only '/' lowercases to '/': any other first character is no command, and the
    // history's every message is asked.
    if (at == prompt.size() || prompt[at] != '/') return std::nullopt;
    const std::size_t wordStart = at;
    std::size_t separatorLength = 0;
    while (at < prompt.size()) {
        const text::Utf8Scalar scalar = text::scalarAt(prompt, at);
        if (text::isWhitespace(scalar.value)) {
            separatorLength = scalar.length;
            break;
        }
        at += scalar.length;
    }
    // The word runs up to white space or the end, so "/compactor" and "/compact:" fail here.
    if (text::lowercased(prompt.substr(wordStart, at - wordStart)) != "/compact") return std::nullopt;
    TessalConversationCompactionCommand command;
    // For " /Compact  keep names" the word ends at byte 9 and the separator is one byte, so the
    // text from byte 10 is trimmed to "keep names".
    if (separatorLength > 0) command.focus = text::trimmed(prompt.substr(at + separatorLength));
    return command;
}

std::vector<ChatMessage> TessalConversationCompactionCommand::taskHistory(const std::vector<ChatMessage>& messages) {
    std::vector<ChatMessage> kept;
    // Starts false so that messages ahead of the first user message are kept.
    bool skipping = false;
    for (const ChatMessage& message : messages) {
        if (message.role == "user") {
            // Each user message decides afresh, so consecutive commands are all dropped and the
            // next ordinary one ends the skipping.
            skipping = parse(message.content).has_value();
            if (!skipping) kept.push_back(message);
        } else if (!skipping) {
            kept.push_back(message);
        }
    }
    return kept;
}

}  // namespace tessal
