/*
 * Reduces a Markdown reply to one line of plain text for a preview. `plain` walks the reply line
 * by line, tracks whether it is inside a code fence, drops lines that hold only marks, strips
 * quote and block marks, and lets `appendInline` resolve links, code spans and emphasis. What
 * remains goes through one writer that squeezes whitespace and counts what it writes, so that a
 * long reply is read only as far as needed. The scan works on bytes, and the marks it looks for
 * are ASCII apart from three line breaks.
 */
#include "TessalApp/Notifications/TessalNotificationPreviewText.h"

#include <initializer_list>

#include "Platform/BidiIsolation.h"
#include "Platform/Text.h"

namespace tessal::TessalNotificationPreviewText {
namespace {

// Kept as UTF-8 bytes because `lineBreakAt` compares bytes.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";
constexpr std::string_view kNextLine = "\xC2\x85";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isAsciiPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

std::string_view leftTrimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

// Removes nested quote marks as well: "> > text" gives "text". The result has no leading blanks,
// which the checks of a line's first character rely on.
std::string_view withoutQuotes(std::string_view line) {
    line = leftTrimmed(line);
    while (!line.empty() && line.front() == '>') line = leftTrimmed(line.substr(1));
    return line;
}

// The length of the ``` or ~~~ that opens or closes a fence, or 0.
std::size_t fenceRun(std::string_view line, char& mark) {
    // `mark` is set only when a length is returned; a run of one or two is no fence.
    if (line.size() < 3 || (line[0] != '`' && line[0] != '~')) return 0;
    std::size_t run = 0;
    while (run < line.size() && line[run] == line[0]) ++run;
    if (run < 3) return 0;
    mark = line[0];
    return run;
}

// Whether the line holds at least `least` of `mark` and otherwise only `also`.
bool onlyOf(std::string_view line, char mark, std::string_view also, std::size_t least) {
    std::size_t count = 0;
    for (const char c : line) {
        if (c == mark)
            ++count;
        else if (also.find(c) == std::string_view::npos)
            return false;
    }
    return count >= least;
}

// A rule, a heading's underline or a table's separator row: marks and nothing to read.
bool isMarksOnly(std::string_view line) {
    // Blanks between the marks are allowed, so "- - -" is a rule. That is why `plain` asks this
    // before bullets are stripped, which would leave "- -" as text.
    for (const char mark : {'-', '*', '_'})
        if (onlyOf(line, mark, " \t", 3)) return true;
    if (onlyOf(line, '=', " \t", 1)) return true;
    return line.find('|') != std::string_view::npos && onlyOf(line, '-', " \t|:", 1);
}

// The line after its heading marks, or its bullet and task box.
std::string_view withoutBlockMarks(std::string_view line) {
    std::size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#') ++hashes;
    // One to six marks followed by a blank or the line's end make a heading; "#tag" stays as
    // written.
    if (hashes >= 1 && hashes <= 6 && (hashes == line.size() || isBlank(line[hashes]))) {
        line = leftTrimmed(line.substr(hashes));
        std::size_t end = line.size();
        while (end > 0 && isBlank(line[end - 1])) --end;
        std::size_t closing = end;
        while (closing > 0 && line[closing - 1] == '#') --closing;
        // Closing marks go only if a blank stands before them: "## Title ##" becomes "Title ",
        // whose last blank the writer drops, while "# C#" keeps "C#".
        if (closing < end && (closing == 0 || isBlank(line[closing - 1]))) line = line.substr(0, closing);
        return line;
    }
    if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && isBlank(line[1])) {
        line = leftTrimmed(line.substr(2));
        // Takes the task box along with the bullet, so "- [x] Done" gives "Done".
        if (line.size() >= 3 && line[0] == '[' && (line[1] == ' ' || line[1] == 'x' || line[1] == 'X') &&
            line[2] == ']' && (line.size() == 3 || isBlank(line[3])))
            line = leftTrimmed(line.substr(3));
    }
    return line;
}

// The index of the bracket that closes the one at `open` (`[` or `(`), or npos.
std::size_t closing(std::string_view text, std::size_t open) {
    const char opener = text[open];
    const char closer = opener == '[' ? ']' : ')';
    int depth = 0;
    for (std::size_t at = open; at < text.size(); ++at) {
        // An escaped bracket does not count towards the depth, so the character after a backslash
        // is skipped.
        if (text[at] == '\\') {
            ++at;
        } else if (text[at] == opener) {
            ++depth;
        } else if (text[at] == closer && --depth == 0) {
            return at;
        }
    }
    return std::string_view::npos;
}

void appendInline(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\' && at + 1 < text.size() && isAsciiPunctuation(text[at + 1])) {
            out += text[at + 1];
            at += 2;
            continue;
        }
        if (c == '`') {
            std::size_t run = 0;
            while (at + run < text.size() && text[at + run] == '`') ++run;
            const std::string fence(run, '`');
            std::size_t end = text.find(fence, at + run);
            // A longer run of backticks does not end the span at once: `a``b` gives a``b.
            while (end != std::string_view::npos && end + run < text.size() && text[end + run] == '`')
                end = text.find(fence, end + run + 1);
            if (end == std::string_view::npos) {
                out += fence;
            } else {
                // The inside is copied untouched, so asterisks and brackets in code survive.
                out += text.substr(at + run, end - at - run);
            }
            at = end == std::string_view::npos ? at + run : end + run;
            continue;
        }
        if (c == '[' || (c == '!' && at + 1 < text.size() && text[at + 1] == '[')) {
            const std::size_t open = c == '!' ? at + 1 : at;
            const std::size_t close = closing(text, open);
            if (close != std::string_view::npos && close + 1 < text.size() &&
                (text[close + 1] == '(' || text[close + 1] == '[')) {
                const std::size_t end = closing(text, close + 1);
                if (end != std::string_view::npos) {
                    // Only the label or the image's alternative text is kept. It is resolved in
                    // turn, so "[**docs**](page)" gives "docs"; the recursion ends because a label
                    // is shorter than its text. A bracket without a target, as in "[1]", stays as
                    // written.
                    appendInline(out, text.substr(open + 1, close - open - 1));
                    at = end + 1;
                    continue;
                }
            }
            out += c;
            ++at;
            continue;
        }
        if (c == '<') {
            const std::size_t end = text.find('>', at);
            const std::string_view inner =
                end == std::string_view::npos ? std::string_view() : text.substr(at + 1, end - at - 1);
            // Accepts only an address in angle brackets; for anything else, such as "a < b" or
            // "<b>", the "<" is copied as text.
            if (!inner.empty() && inner.find(' ') == std::string_view::npos &&
                (inner.find("://") != std::string_view::npos || text::startsWith(inner, "mailto:"))) {
                out += inner;
                at = end + 1;
                continue;
            }
        }
        if (c == '*' || c == '_' || c == '~') {
            std::size_t run = 0;
            while (at + run < text.size() && text[at + run] == c) ++run;
            // The ends of the text count as blanks, so marks at the very start or end can still
            // open or close.
            const char before = at == 0 ? ' ' : text[at - 1];
            const char after = at + run < text.size() ? text[at + run] : ' ';
            // Emphasis marks lean on a word; "2 * 3" and snake_case stay as written.
            const bool opens = !isBlank(after) && (isBlank(before) || isAsciiPunctuation(before));
            const bool closes = !isBlank(before) && (isBlank(after) || isAsciiPunctuation(after));
            // Each run is judged by its neighbours alone, without looking for a partner. A tilde
            // must come in a pair: "~~old~~" gives "old", while "~5" stays.
            if ((opens || closes) && (c != '~' || run == 2)) {
                at += run;
                continue;
            }
            out.append(run, c);
            at += run;
            continue;
        }
        out += c;
        ++at;
    }
}

// The length of the line break at `at`, or 0.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
    const char c = text[at];
    // Taken as one break of two bytes; otherwise "\r\n" would produce an extra empty line.
    if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    for (const std::string_view mark : {kLineSeparator, kParagraphSeparator, kNextLine})
        if (text.substr(at, mark.size()) == mark) return mark.size();
    return 0;
}

}  // namespace

std::string plain(std::string_view reply, std::size_t characters) {
    std::string out;
    bool space = false;
    std::size_t scalars = 0;
    // A visible character has at least one scalar, so the costly grapheme count can wait until
    // more than `characters` scalars are written.
    std::size_t nextCount = characters + 1;
    bool inFence = false;
    char fenceMark = 0;
    std::size_t fenceLength = 0;
    std::string line;
    const auto write = [&](std::string_view piece) {
        for (const text::Utf8Scalar scalar : text::Utf8Scalars(piece)) {
            if (text::isWhitespace(scalar.value)) {
                // A blank is only noted here and written before the next visible character, so the
                // result neither starts nor ends with one.
                space = !out.empty();
                continue;
            }
            if (space) {
                out += ' ';
                ++scalars;
                space = false;
            }
            out += piece.substr(scalar.offset, scalar.length);
            ++scalars;
        }
        // Makes the next line join this one with a single space.
        space = !out.empty();
    };
    std::size_t start = 0;
    while (start <= reply.size()) {
        std::size_t end = start;
        std::size_t breakLength = 0;
        while (end < reply.size() && (breakLength = lineBreakAt(reply, end)) == 0) ++end;
        const std::string_view raw = reply.substr(start, end - start);
        // The extra 1 at the end of the reply takes `start` past its size and ends the loop; an
        // empty reply gets one pass over an empty line.
        start = end + (end < reply.size() ? breakLength : 1);

        const std::string_view quoted = withoutQuotes(raw);
        char mark = 0;
        const std::size_t run = fenceRun(quoted, mark);
        if (inFence) {
            // A fence closes on the same mark, at least as long as the opening one, with nothing
            // after it: "```" does not close "````". A fence left open runs to the end of the
            // reply.
            if (run >= fenceLength && mark == fenceMark && leftTrimmed(quoted.substr(run)).empty())
                inFence = false;
            else
                write(raw);
        } else if (run > 0) {
            // Text after the opening marks, such as a language name, is dropped with the line.
            inFence = true;
            fenceMark = mark;
            fenceLength = run;
        } else if (!isMarksOnly(quoted)) {
            line.clear();
            appendInline(line, withoutBlockMarks(quoted));
            // A table row's cells, apart.
            if (!quoted.empty() && quoted.front() == '|')
                for (char& c : line)
                    if (c == '|') c = ' ';
            write(line);
        }
        // The check comes after a whole line, so the result can be longer than `characters`. With
        // `characters` 5 the first count comes at 6 scalars; if those form only 4 characters, the
        // next waits for 12, which keeps repeated counting cheap.
        if (scalars >= nextCount) {
            if (text::graphemeCount(out) > characters) break;
            nextCount = scalars * 2;
        }
    }
    return out;
}

// The qualifier selects the shared helper; without it the function would call itself.
std::string oneLine(std::string_view title) { return text::oneLine(title); }

}  // namespace tessal::TessalNotificationPreviewText
