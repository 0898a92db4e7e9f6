#include "TessalApp/Conversations/TessalChatExport.h"

#include "Platform/Text.h"

namespace tessal {

std::string TessalChatExport::singleLine(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const text::Utf8Scalar& scalar : text::Utf8Scalars(text))
        if (text::isControl(scalar.value))
            result += ' ';
        else if (scalar.valid)
            result += text.substr(scalar.offset, scalar.length);
        else
            result += "\uFFFD";
    return result;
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
