#pragma once

// A saved chat as Markdown and as plain text, for the chat menu's copies and its save
// as a file. Built from the chat alone; the three headings come in the interface
// language from the caller.

#include <cstddef>
#include <string>
#include <string_view>

#include "TessalConversation/History/Conversation.h"

namespace tessal {

struct TessalChatExport {
    struct Headings {
        std::string user = "You";
        std::string assistant = "Tessal";
        std::string attachments = "Attachments";
    };

    std::string title;  // as stored
    std::string markdown;
    std::string plainText;

    // The user's and the assistant's messages in order; other roles, and messages with
    // neither text nor image names, are left out.
    static TessalChatExport of(const Conversation& conversation, const Headings& headings);

    // Every control character (Cc and Cf: line breaks, tabs, joiners, bidirectional
    // marks) and the line and paragraph separators (U+2028, U+2029) become one space;
    // nothing else changes.
    static std::string singleLine(std::string_view text);

    // The file name a save proposes for a chat titled `title`: the title on one line with
    // "/" as "-", trimmed, cut to `kFileNameBytes` bytes at a grapheme boundary, then
    // ".md" ("Chat.md" for an empty title), so that it always fits a file system's limit.
    static constexpr std::size_t kFileNameBytes = 200;
    static std::string fileName(std::string_view title);
};

}  // namespace tessal
