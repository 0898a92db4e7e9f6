// A new chat's first title and the composer's mode choice.

#include <algorithm>

#include "Platform/MainExecutor.h"
#include "Platform/Regex.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"
#include "TessalApp/LinkedChats/TessalLinkedChats.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Builds the title a chat gets when it is created from its first prompt. If the prompt refers to a
// chat in the list, that chat's title is joined to what is left of the prompt once its chat links
// are cut out. Otherwise, or when a pattern fails, the prompt itself is used with its line feeds
// turned into spaces. Either way the result stays within 54 graphemes.
constexpr std::size_t kTitleCharacters = 54;
// The most graphemes the prompt's own words get beside a linked title, ellipsis included.
constexpr std::size_t kRestCharacters = 27;
const std::string_view kEllipsis = "\u2026";

// Every control character becomes a space; white-space runs become one space.
std::string singleLineChatTitle(std::string_view value) {
    std::string spaced;
    for (const char32_t scalar : text::scalars(value))
        spaced += text::isControl(scalar) || text::isWhitespace(scalar) ? std::string(" ") : text::fromScalar(scalar);
    std::string result;
    bool pendingSpace = false;
    // Walking bytes is enough, as no byte of a multi-byte UTF-8 character equals a space. A space
    // is written only before a following character, so " a\n\tb " gives "a b".
    for (const char character : spaced) {
        if (character == ' ') {
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) result += ' ';
        pendingSpace = false;
        result += character;
    }
    return result;
}

// Cuts only at the two ends: "(see notes)." becomes "see notes", while inner punctuation stays.
// Text made of nothing else comes back empty.
std::string trimTitlePunctuation(std::string_view value) {
    auto scalars = text::scalars(value);
    const std::u32string_view cut = U"()<>[].,:;!?`";
    auto removable = [&cut](char32_t scalar) {
        return text::isWhitespace(scalar) || cut.find(scalar) != std::u32string_view::npos;
    };
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && removable(scalars[begin])) ++begin;
    while (end > begin && removable(scalars[end - 1])) --end;
    return text::fromScalars(
        {scalars.begin() + static_cast<std::ptrdiff_t>(begin), scalars.begin() + static_cast<std::ptrdiff_t>(end)});
}

// Removes the matches whose link (group 1, trimmed of closing punctuation) is a chat link
// as the deep-link parser reads it, so that titles and prompts agree on what a link is.
std::string removeLinkMatches(const std::string& subject, const Regex& pattern) {
    std::string result;
    std::size_t position = 0;
    for (const auto& match : pattern.allMatches(subject)) {
        const auto& range = *match.groups.front();
        const auto& link = *match.groups.at(1);
        std::string_view token = std::string_view(subject).substr(link.begin, link.end - link.begin);
        while (!token.empty() && std::string_view(".,;:!").find(token.back()) != std::string_view::npos)
            token.remove_suffix(1);
        // A match that is no chat link leaves position alone, so its text is copied with the next
        // piece. A real link goes with its whole match, including closing punctuation the token
        // lost.
        if (!TessalChatDeepLink::parse(token)) continue;
        result.append(subject, position, range.begin - position);
        position = range.end;
    }
    result.append(subject, position, std::string::npos);
    return result;
}

}  // namespace

std::optional<std::string> TessalSendingModel::linkedChatTitle(const Uuid& id) const {
    for (const auto& conversation : chats_->chats())
        if (conversation.id == id) return conversation.title;
    return std::nullopt;
}

std::string TessalSendingModel::initialConversationTitle(const std::string& prompt) const {
    const auto linked = linkedChats_->referenceIDs(prompt, std::nullopt);
    // Only the first referenced chat gives its title; if it is not in the list, the prompt alone
    // makes the title.
    const auto title = linked.empty() ? std::nullopt : linkedChatTitle(linked.front());
    if (title) {
        try {
            // The built link's prefix is fixed text: escape it for the pattern.
            std::string prefix;
            for (const char character : TessalChatDeepLink::prefix()) {
                if (std::string_view(".^$|()[]{}*+?\\/").find(character) != std::string_view::npos) prefix += '\\';
                prefix += character;
            }
            const std::string bare = "(" + prefix + "[^\\s()<>\\[\\]\"'`]+)";
            const std::string markdown = "\\[[^\\]\\r\\n]*\\]\\(\\s*<?" + bare + ">?\\s*\\)";
            Regex::Options options;
            options.caseInsensitive = true;
            // Markdown links go first: the bare pattern would take only the address out of
            // "[label](link)" and leave the label and brackets in the title.
            std::string rest = removeLinkMatches(prompt, Regex(markdown, options));
            rest = removeLinkMatches(rest, Regex(bare, options));
            rest = trimTitlePunctuation(singleLineChatTitle(rest));
            const std::string linkedTitle = singleLineChatTitle(*title);
            if (rest.empty()) return text::graphemePrefix(linkedTitle, kTitleCharacters);
            if (linkedTitle.empty()) return text::graphemePrefix(rest, kTitleCharacters);
            const std::size_t restLength = text::graphemeCount(rest);
            // The rest gets m graphemes, the separator 3 and the linked title 51 - m. A title of
            // 40 with a rest of 30 gives m = 27: 23 and an ellipsis, the separator, then 26 and an
            // ellipsis, 54 in all. As rest is not empty here, m is at least 1 and m - 1 cannot
            // wrap.
            const std::size_t m = std::min(restLength, kRestCharacters);
            std::string result;
            if (text::graphemeCount(linkedTitle) > 51 - m)
                result = text::graphemePrefix(linkedTitle, 50 - m) + std::string(kEllipsis);
            else
                result = linkedTitle;
            result += " · ";
            if (restLength > m)
                result += text::graphemePrefix(rest, m - 1) + std::string(kEllipsis);
            else
                result += rest;
            return result;
        } catch (const RegexError&) {
        }
    }
    std::string flat = prompt;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    return text::graphemePrefix(flat, kTitleCharacters);
}

}  // namespace tessal
