#pragma once

// Recognises a composer message that asks to move this chat, or hand its work over, to
// another project (English, Turkish, Ukrainian), with the one project it names. Requests
// that stand only in quotes, code fences or quoted lines do not count. Pure: it reads
// only its two arguments and keeps no state beyond its compiled phrases.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

struct TessalChatHandoffIntent {
    // The message trimmed of white space and line breaks, not normalised.
    std::string prompt;
    // The one project the destination names; none when it names none or several.
    std::optional<std::string> projectPath;
    // A chat-move phrasing rather than a broader hand-off phrasing.
    bool isConversationMove = false;

    // `projects`: project path to display name. None for an empty message, one of more
    // than 3,000 characters or 12,000 bytes, or one that asks for no move or hand-off.
    static std::optional<TessalChatHandoffIntent> recognize(std::string_view prompt,
                                                            const std::map<std::string, std::string>& projects);

    // Compiles the phrases once for the process; any thread may call it, and a recognition
    // that comes first compiles them itself instead of waiting.
    static void prepare();

    // Case and accents folded, dotless i as i, en and em dashes as hyphens.
    static std::string normalized(std::string_view text);
    // Fences, quoted lines and quoted spans that hold a request, as spaces of the same
    // byte length, so that a range found in the result addresses the same characters.
    static std::string maskedReferenceText(std::string_view normalizedText);
    // Whether the project's name, path or folder name opens `destination` (normalised).
    static bool matchesDestination(std::string_view destination, std::string_view name, std::string_view path);
    // Whether `destination` speaks of a project without naming a known one.
    static bool namesProject(std::string_view destination);
};

}  // namespace tessal
