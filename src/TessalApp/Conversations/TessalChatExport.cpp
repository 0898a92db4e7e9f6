/*
 * Walks a chat's messages once and builds the Markdown and the plain text side by side, so both
 * hold the same messages in the same order. Titles and image names pass through singleLine,
 * because a line break in them would end the heading or list item they stand in; message text goes
 * in unchanged. fileName starts from singleLine too and then bounds the length.
 */
#include "TessalApp/Conversations/TessalChatExport.h"

#include "Platform/Text.h"

namespace tessal {

std::string TessalChatExport::singleLine(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // Bytes that are not valid UTF-8 come out as U+FFFD, so the result stays valid text.
    for (const text::Utf8Scalar& scalar : text::Utf8Scalars(text))
        if (text::isControl(scalar.value) || scalar.value == 0x2028 || scalar.value == 0x2029)
            result += ' ';
        else if (scalar.valid)
            result += text.substr(scalar.offset, scalar.length);
        else
            result += "\uFFFD";
    return result;
}

std::string TessalChatExport::fileName(std::string_view title) {
    std::string name = text::trimmed(singleLine(title));
    for (char& character : name)
        if (character == '/') character = '-';
    if (name.size() > kFileNameBytes) {
        std::string cut;
        for (const auto& grapheme : text::graphemes(name)) {
            // The cut stops before the grapheme that would pass the limit: at 198 bytes, one of 4
            // bytes would make 202, so the name stays at 198. ".md" comes on top, at most 203
            // bytes in all.
            if (cut.size() + grapheme.size() > kFileNameBytes) break;
            cut += grapheme;
        }
        // The cut may fall just after a space, hence the second trim.
        name = text::trimmed(cut);
    }
    return (name.empty() ? std::string("Chat") : name) + ".md";
}

TessalChatExport TessalChatExport::of(const Conversation& conversation, const Headings& headings) {
    TessalChatExport result;
    result.title = conversation.title;
    const std::string title = singleLine(conversation.title);
    result.markdown = "# " + title;
    result.plainText = title;
    for (const auto& message : conversation.messages) {
        const std::string* heading = message.role == "user"        ? &headings.user
                                     : message.role == "assistant" ? &headings.assistant
                                                                   : nullptr;
        if (!heading) continue;
        std::string attachments;
        if (message.images)
            for (const auto& image : *message.images) {
                if (!attachments.empty()) attachments += '\n';
                attachments += "- " + singleLine(image.name);
            }
        // Whitespace alone does not earn a message a heading, but one named image does, and the
        // whitespace is then written as it stands.
        if (attachments.empty() && text::isWhitespaceOrEmpty(message.content)) continue;
        result.markdown += "\n\n## " + *heading;
        result.plainText += "\n\n" + *heading + ":";
        if (!message.content.empty()) {
            result.markdown += "\n\n" + message.content;
            result.plainText += "\n" + message.content;
        }
        if (!attachments.empty()) {
            const std::string tail = "\n\n" + headings.attachments + ":\n" + attachments;
            result.markdown += tail;
            result.plainText += tail;
        }
    }
    return result;
}

}  // namespace tessal
