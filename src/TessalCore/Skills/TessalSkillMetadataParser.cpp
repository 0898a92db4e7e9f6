/*
 * Turns the text of a skill document into a name and a description. The text is first normalized
 * (UTF-8, line ends, byte order marks) and split into lines. Without an opening "---" the fallback
 * name and the body supply the result; with one, a cursor walks to the closing marker, and each
 * form of value moves it past its own continuation lines. Both routes end in metadata(), which
 * trims, checks and shortens.
 */
#include "TessalCore/Skills/TessalSkillMetadataParser.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

bool isMetadataLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

// Trims white space that is not a line break (spaces, tabs, no-break spaces...).
std::string horizontallyTrimmed(std::string_view text) {
    auto scalars = text::scalars(text);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    auto horizontal = [](char32_t s) { return text::isWhitespace(s) && !isMetadataLineBreak(s); };
    while (begin < end && horizontal(scalars[begin])) ++begin;
    while (end > begin && horizontal(scalars[end - 1])) --end;
    return text::fromScalars(std::vector<char32_t>(scalars.begin() + begin, scalars.begin() + end));
}

bool beginsWithSpace(const std::string& line) { return !line.empty() && line.front() == ' '; }

// Index of the closing quote of a quoted text, or npos.
std::size_t quotedEnd(std::string_view text) {
    // Inside double quotes a backslash hides the next character; inside single quotes a doubled
    // quote stands for one. So "a\"b" ends at index 5 and 'it''s' at index 6. Going byte by byte
    // works because a quote byte never occurs inside a multi-byte UTF-8 character.
    if (text.empty() || (text.front() != '"' && text.front() != '\'')) return std::string_view::npos;
    char quote = text.front();
    std::size_t i = 1;
    while (i < text.size()) {
        char c = text[i];
        if (quote == '"' && c == '\\' && i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                i += 2;
                continue;
            }
            return i;
        }
        ++i;
    }
    return std::string_view::npos;
}

// Decodes a plain or quoted value; nullopt makes the whole document malformed. After a closing
// quote only a comment may follow.
std::optional<std::string> scalar(const std::string& text) {
    if (!text.empty() && (text.front() == '"' || text.front() == '\'')) {
        std::size_t end = quotedEnd(text);
        if (end == std::string::npos) return std::nullopt;
        auto rest = horizontallyTrimmed(std::string_view(text).substr(end + 1));
        if (!rest.empty() && rest.front() != '#') return std::nullopt;
        if (text.front() == '\'') return text::replacingAll(std::string_view(text).substr(1, end - 1), "''", "'");
        // The JSON parser decodes the escapes of double-quoted text. JSON forbids raw line feeds
        // in a string, and parse() adds them for blank lines, so they are escaped first. An escape
        // that JSON lacks, such as \x41, gives nullopt.
        auto quoted = text::replacingAll(std::string_view(text).substr(0, end + 1), "\n", "\\n");
        try {
            auto value = json::parse(quoted);
            if (!value.is_string()) return std::nullopt;
            return value.get<std::string>();
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // These characters open YAML lists, maps, anchors and aliases, which are refused rather than
    // taken as text.
    if (!text.empty() && (text.front() == '[' || text.front() == '{' || text.front() == '&' || text.front() == '*')) {
        return std::nullopt;
    }
    // A comment needs a space before it: "Draw charts # beta" gives "Draw charts", while "C#
    // tools" stays whole.
    auto comment = text.find(" #");
    return comment == std::string::npos ? text : text.substr(0, comment);
}

std::string bodyDescription(const std::vector<std::string>& lines, std::size_t from) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        auto trimmed = horizontallyTrimmed(lines[i]);
        if (trimmed.empty() || trimmed.front() == '#' || text::startsWith(trimmed, "```")) continue;
        return trimmed;
    }
    return {};
}

std::optional<TessalSkillMetadata> metadata(std::string_view name, std::string_view description) {
    auto trimmedName = text::trimmed(name);
    // A line feed can come from a block value or an escape in quotes. The test precedes the
    // shortening, so one beyond the 160th character still rejects the name.
    if (trimmedName.empty() || trimmedName.find('\n') != std::string::npos ||
        trimmedName.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return TessalSkillMetadata(
        text::graphemePrefix(trimmedName, TessalSkillMetadataParser::maximumNameCharacters),
        text::graphemePrefix(text::trimmed(description), TessalSkillMetadataParser::maximumDescriptionCharacters));
}

}  // namespace

std::optional<TessalSkillMetadata> TessalSkillMetadataParser::parse(std::string_view input,
                                                                    std::string_view fallbackName) {
    // Declared outside the if because input may view it until the document is built.
    std::string repaired;
    if (!text::isValidUtf8(input)) {
        repaired = text::sanitizeUtf8(input);
        input = repaired;
    }
    // The markers are compared exactly, so a leftover carriage return or byte order mark would
    // hide "---".
    std::string document = text::replacingAll(input, "\r\n", "\n");
    std::string_view view = document;
    while (text::startsWith(view, byteOrderMark)) view.remove_prefix(byteOrderMark.size());
    while (text::endsWith(view, byteOrderMark)) view.remove_suffix(byteOrderMark.size());
    auto lines = text::split(view, "\n");

    if (lines.empty() || lines.front() != "---") return metadata(fallbackName, bodyDescription(lines, 0));

    std::size_t closing = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == "---" || lines[i] == "...") {
            closing = i;
            break;
        }
    }
    if (closing == 0) return std::nullopt;

    std::string name(fallbackName);
    std::string description;
    std::size_t i = 1;
    while (i < closing) {
        const std::string& line = lines[i];
        ++i;
        // Indented lines here belong to keys that are not read, so a "name:" nested under another
        // key does not count. The cursor has already moved on, so skipping is just a continue.
        if (line.empty() || line.front() == ' ' || line.front() == '\t') continue;
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        if (key != "name" && key != "description") continue;
        std::string raw = horizontallyTrimmed(std::string_view(line).substr(colon + 1));

        std::string value;
        bool decode = true;
        // Block value: lines "Draw" and "charts" give "Draw charts" under ">" and two lines under
        // "|". The "-" and "+" forms are read alike, as the final trimming removes white space at
        // the end anyway.
        if (raw == ">" || raw == ">-" || raw == ">+" || raw == "|" || raw == "|-" || raw == "|+") {
            std::string separator = raw.front() == '>' ? " " : "\n";
            bool first = true;
            while (i < closing && (lines[i].empty() || beginsWithSpace(lines[i]))) {
                if (!first) value += separator;
                value += horizontallyTrimmed(lines[i]);
                first = false;
                ++i;
            }
            // Block text is literal: quotes and " #" in it must stay.
            decode = false;
        } else if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'') && quotedEnd(raw) == std::string::npos) {
            value = raw;
            // The value is rescanned from its start after each added line, so escapes are judged
            // in context. Blank lines become line feeds, others are joined by a space. Unindented
            // text before the closing quote is malformed; if the front matter ends first, scalar()
            // refuses the value.
            while (i < closing && quotedEnd(value) == std::string::npos) {
                const std::string& next = lines[i];
                if (!next.empty() && !beginsWithSpace(next)) return std::nullopt;
                auto trimmed = horizontallyTrimmed(next);
                value += trimmed.empty() ? std::string("\n") : " " + trimmed;
                ++i;
            }
        } else {
            // Also takes values whose quotes close on the first line; indented lines after those
            // land behind the quote, where scalar() accepts only a comment.
            value = raw;
            while (i < closing && beginsWithSpace(lines[i])) {
                value += " " + horizontallyTrimmed(lines[i]);
                ++i;
            }
        }
        if (decode) {
            auto decoded = scalar(value);
            if (!decoded) return std::nullopt;
            value = std::move(*decoded);
        }
        (key == "name" ? name : description) = std::move(value);
    }
    // An empty description falls back to the body, but an empty "name:" has replaced the fallback
    // name and makes metadata() fail.
    if (description.empty()) description = bodyDescription(lines, closing + 1);
    return metadata(name, description);
}

}  // namespace tessal
