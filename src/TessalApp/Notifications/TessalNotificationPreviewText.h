#pragma once

// The plain text a notification shows on one line: a reply's words without its Markdown
// marks, and titles with their line breaks as spaces. For the preview's length and trim
// use TessalNotificationFeed::preview, which reads this.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessal::TessalNotificationPreviewText {

// The reply's text without Markdown marks (headings, quotes, list bullets, fences, rules,
// emphasis, code spans, links and images leave their words), every run of white space
// (line and paragraph separators too) one space, trimmed. Reading stops at the end of the
// line that brings more than `characters` characters: what follows cannot reach a preview.
std::string plain(std::string_view reply, std::size_t characters);

// `title` as every row shows outside text on one line (text::oneLine): each line break
// one space, directional controls dropped.
std::string oneLine(std::string_view title);

}  // namespace tessal::TessalNotificationPreviewText
