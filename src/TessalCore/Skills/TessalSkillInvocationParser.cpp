/*
 * Scans a prompt line by line and collects the names it invokes. Each line is trimmed and tested
 * for a fence marker; outside a fence its inline code is blanked, then one pass looks for a slash
 * name at the start and another for dollar names anywhere. The open fence is the only state
 * carried between lines, so an inline code span ends with its line at the latest.
 */
#include "TessalCore/Skills/TessalSkillInvocationParser.h"

#include "Platform/Text.h"

namespace tessal {
namespace {

bool isLineBreak(char32_t s) { return (s >= 0x0A && s <= 0x0D) || s == 0x85 || s == 0x2028 || s == 0x2029; }

// The Unicode space separators and the tab.
bool isHorizontalSpace(char32_t s) {
    return s == 0x09 || s == 0x20 || s == 0xA0 || s == 0x1680 || (s >= 0x2000 && s <= 0x200A) || s == 0x202F ||
           s == 0x205F || s == 0x3000;
}

// Takes a whole grapheme: one longer than a byte, such as an accented letter, is refused before
// its bytes are looked at.
bool isCommandCharacter(const std::string& character) {
    if (character.size() != 1) return false;
    char c = character[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
}

bool isWhitespaceCharacter(const std::string& character) {
    auto scalars = text::scalars(character);
    return !scalars.empty() && text::isWhitespace(scalars.front());
}

std::vector<std::string> lines(std::string_view text) {
    // Starting with one empty line means the result is never empty. A CRLF counts as two breaks,
    // so "a\r\nb" gives "a", "" and "b"; the empty line yields no name and leaves the fence as it
    // was.
    std::vector<std::string> result(1);
    for (char32_t s : text::scalars(text)) {
        if (isLineBreak(s))
            result.emplace_back();
        else
            result.back() += text::fromScalar(s);
    }
    return result;
}

std::string horizontallyTrimmed(const std::string& line) {
    auto scalars = text::scalars(line);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isHorizontalSpace(scalars[begin])) ++begin;
    while (end > begin && isHorizontalSpace(scalars[end - 1])) --end;
    return text::fromScalars(std::vector<char32_t>(scalars.begin() + begin, scalars.begin() + end));
}

// The fence marker a line opens with (three or more backticks or tildes), or empty.
std::string fenceMarker(const std::string& line) {
    if (!(text::startsWith(line, "```") || text::startsWith(line, "~~~"))) return {};
    // No other character found means the line is all marker: "~~~~" is returned whole, while
    // "```cpp" gives "```".
    std::size_t length = line.find_first_not_of(line[0]);
    return line.substr(0, length == std::string::npos ? line.size() : length);
}

// The line's characters with every inline code span (backticks included) turned into spaces.
std::vector<std::string> withoutInlineCode(const std::string& line) {
    auto characters = text::graphemes(line);
    std::vector<std::string> cleaned;
    cleaned.reserve(characters.size());
    std::size_t open = 0;  // backticks of the open span, 0 when none
    std::size_t i = 0;
    while (i < characters.size()) {
        if (characters[i] == "`") {
            std::size_t run = 0;
            while (i + run < characters.size() && characters[i + run] == "`") ++run;
            // Only a run of the same length closes a span. In "``a`b`` $x" the single backtick is
            // blanked inside the span, the second pair closes it, and "$x" is still seen. A run
            // that is never closed blanks the rest of the line.
            if (open == 0)
                open = run;
            else if (open == run)
                open = 0;
            // One space per backtick keeps the positions unchanged, and blanked code then counts
            // as white space before a "$".
            cleaned.insert(cleaned.end(), run, " ");
            i += run;
            continue;
        }
        cleaned.push_back(open == 0 ? characters[i] : " ");
        ++i;
    }
    return cleaned;
}

}  // namespace

std::vector<std::string> TessalSkillInvocationParser::names(std::string_view text) {
    std::vector<std::string> result;
    std::string fence;  // the open fence's marker, empty when closed
    for (const auto& raw : lines(text)) {
        auto line = horizontallyTrimmed(raw);
        auto marker = fenceMarker(line);
        if (!marker.empty()) {
            if (fence.empty())
                fence = marker;
            else if (marker[0] == fence[0] && marker.size() >= fence.size())
                fence.clear();
            continue;
        }
        if (!fence.empty()) continue;

        auto characters = withoutInlineCode(line);
        if (!characters.empty() && characters[0] == "/") {
            std::string token;
            bool valid = true;
            for (std::size_t i = 1; i < characters.size() && !isWhitespaceCharacter(characters[i]); ++i) {
                // One bad character spoils the whole word instead of ending it, so "/usr/bin"
                // yields nothing.
                if (!isCommandCharacter(characters[i])) valid = false;
                token += characters[i];
            }
            if (valid && !token.empty()) result.push_back(token);
        }
        for (std::size_t i = 0; i < characters.size(); ++i) {
            if (characters[i] != "$") continue;
            if (i > 0 && !isWhitespaceCharacter(characters[i - 1]) && characters[i - 1] != "[" &&
                characters[i - 1] != "(") {
                continue;
            }
            std::string token;
            std::size_t j = i + 1;
            while (j < characters.size() && isCommandCharacter(characters[j])) token += characters[j++];
            // Here the first other character just ends the name: "$review," gives "review". A
            // slash right after it marks a path, so "$HOME/bin" gives nothing.
            if (!token.empty() && !(j < characters.size() && characters[j] == "/")) result.push_back(token);
        }
    }
    return result;
}

}  // namespace tessal
