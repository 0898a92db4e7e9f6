/*
 * Classifies a goal by searching its normalised text with fixed patterns. Both tests first pass
 * the goal through prepared, because the patterns contain lower-case words and are anchored at the
 * first character.
 */
#include "TessalCore/TaskState/TessalDevelopmentFolderIntent.h"

#include <string>

#include "Platform/Immortal.h"
#include "Platform/Regex.h"
#include "Platform/Text.h"

namespace tessal::TessalDevelopmentFolderIntent {

namespace {

const Regex& lookupPattern() {
    static const auto& pattern = immortal<Regex>(
        R"(^(?:please[,\s]+|(?:can you|could you|would you|i (?:need|want) (?:you )?to|help me)\s+)*(?:find|search|look (?:for|up|in)|locate|read|list|inspect|check|show me)\b)");
    return pattern;
}

// Finds a creating verb at the start of a new sentence or after "and" or "then". "find the notes
// and create a folder" matches; "find files that create tables" does not, because "create" follows
// "that".
const Regex& folderActionPattern() {
    static const auto& pattern = immortal<Regex>(
        R"((?:[.!?;\n]\s*|\b(?:and|then)\s+)(?:create|make|add|set up)\b|\b(?:move\s+(?:this|the current|our current)\s+(?:chat|conversation)\s+(?:to|into)|switch to)\b)");
    return pattern;
}

const Regex& moveRequestPattern() {
    static const auto& pattern = immortal<Regex>(
        R"(^(?:please[,\s]+|(?:can you|could you|would you|i (?:need|want) (?:you )?to|help me)\s+)*(?:move\s+(?:this|the current|our current)\s+(?:chat|conversation)\s+(?:to|into)|switch to)\b)");
    return pattern;
}

std::string prepared(std::string_view goal) { return text::lowercased(text::trimmed(text::sanitizeUtf8(goal))); }

// A goal too costly to match is no match: the tools stay available and the run loop's
// other checks apply.
bool searches(const Regex& pattern, const std::string& goal) {
    try {
        return pattern.search(goal);
    } catch (const RegexError&) {
        return false;
    }
}

}  // namespace

bool isLookup(std::string_view goal) {
    const std::string text = prepared(goal);
    // A goal that opens as a lookup but also asks for a folder action is not a lookup, so both
    // searches are needed.
    return searches(lookupPattern(), text) && !searches(folderActionPattern(), text);
}

bool isMoveRequest(std::string_view goal) { return searches(moveRequestPattern(), prepared(goal)); }

}  // namespace tessal::TessalDevelopmentFolderIntent
