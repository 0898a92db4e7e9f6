#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Text.h"

namespace tessal {
namespace {

// Length in bytes of the line break that starts at `i`, or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') return 1;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
    if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[i + 2]);
        if (last == 0xA8 || last == 0xA9) return 3;
    }
    return 0;
}

// Every line break ends a line, so "\r\n" leaves an empty line between its two parts.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = lineBreakLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        result.push_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
    result.push_back(text.substr(start));
    return result;
}

std::string unfencedText(std::string_view text) {
    std::string joined;
    bool first = true;
    std::string fence;
    for (const auto line : lines(text)) {
        // Inside a line the only white space left is tabs and space separators.
        const std::string trimmedLine = text::trimmed(line);
        if (!fence.empty()) {
            if (text::startsWith(trimmedLine, fence)) fence.clear();
            continue;
        }
        if (text::startsWith(trimmedLine, "```") || text::startsWith(trimmedLine, "~~~")) {
            fence = trimmedLine.substr(0, 3);
            continue;
        }
        if (!first) joined += '\n';
        joined.append(line);
        first = false;
    }
    return joined;
}

// The searches below read the joined text once from left to right (no expression
// engine, no backtracking), so a long reply costs time in proportion to its length.

bool isAsciiLetterOrUnderscore(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_'; }

bool isNameCharacter(char32_t c) { return isAsciiLetterOrUnderscore(c) || (c >= U'0' && c <= U'9'); }

// The first non-empty result of `found` at a position that only white space separates
// from a line start; white space includes the line feeds of the joined text, so a tag
// after blank lines counts.
template <typename Found>
auto firstAfterLineStartSpace(const std::u32string& text, Found found) -> decltype(found(std::size_t{})) {
    bool onlySpace = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && text[i - 1] == U'\n') onlySpace = true;
        if (onlySpace) {
            if (auto result = found(i)) return result;
        }
        if (!text::isWhitespace(text[i])) onlySpace = false;
    }
    return {};
}

// "<function=", a name of ASCII letters, digits and underscores that does not begin with
// a digit, and ">".
bool functionTagAt(const std::u32string& text, std::size_t at) {
    static constexpr std::u32string_view open = U"<function=";
    if (text.compare(at, open.size(), open) != 0) return false;
    std::size_t i = at + open.size();
    if (i == text.size() || !isAsciiLetterOrUnderscore(text[i])) return false;
    while (i < text.size() && isNameCharacter(text[i])) ++i;
    return i < text.size() && text[i] == U'>';
}

// The position after "<tool_call>", optional white space and "{" at `at`.
std::optional<std::size_t> toolCallOpeningAt(const std::u32string& text, std::size_t at) {
    static constexpr std::u32string_view tag = U"<tool_call>";
    if (text.compare(at, tag.size(), tag) != 0) return std::nullopt;
    std::size_t i = at + tag.size();
    while (i < text.size() && text::isWhitespace(text[i])) ++i;
    if (i < text.size() && text[i] == U'{') return i + 1;
    return std::nullopt;
}

// The position after the first quoted key from `from` on that optional white space and
// a colon follow.
std::optional<std::size_t> keyEnd(const std::u32string& text, std::u32string_view quotedKey, std::size_t from) {
    for (std::size_t at = text.find(quotedKey, from); at != std::u32string::npos; at = text.find(quotedKey, at + 1)) {
        std::size_t i = at + quotedKey.size();
        while (i < text.size() && text::isWhitespace(text[i])) ++i;
        if (i < text.size() && text[i] == U':') return i + 1;
    }
    return std::nullopt;
}

bool hasFunctionTag(const std::u32string& text) {
    return firstAfterLineStartSpace(text, [&](std::size_t at) { return functionTagAt(text, at); });
}

// A block may span lines and even several tags; taking each part at its earliest place
// leaves the most text for the parts after it, so the first opening decides.
bool hasToolCallBlock(const std::u32string& text) {
    const auto body = firstAfterLineStartSpace(text, [&](std::size_t at) { return toolCallOpeningAt(text, at); });
    if (!body) return false;
    const auto afterName = keyEnd(text, U"\"name\"", *body);
    if (!afterName) return false;
    const auto afterArguments = keyEnd(text, U"\"arguments\"", *afterName);
    return afterArguments && text.find(U"</tool_call>", *afterArguments) != std::u32string::npos;
}

}  // namespace

bool developmentUsesFunctionXMLGrammar(std::string_view modelName) {
    // The last non-empty piece between slashes; the empty text when there is none.
    std::size_t end = modelName.size();
    while (end > 0 && modelName[end - 1] == '/') --end;
    const std::size_t slash = end == 0 ? std::string_view::npos : modelName.rfind('/', end - 1);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    return text::startsWith(text::lowercased(modelName.substr(begin, end - begin)), "qwen3-coder");
}

bool hasUnfencedDevelopmentToolMarkup(std::string_view text) {
    const std::vector<char32_t> scalars = text::scalars(unfencedText(text));
    const std::u32string visible(scalars.begin(), scalars.end());
    return hasFunctionTag(visible) || hasToolCallBlock(visible);
}

}  // namespace tessal
