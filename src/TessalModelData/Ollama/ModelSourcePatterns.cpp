/*
 * Finds names, quantization and size tokens, byte sizes and library links in text by plain scans,
 * with npos or an empty optional as the sign of no match. The helpers at the top each test one
 * position, and the public searches walk the text from the left and take the first position that
 * fits. Letters and digits are ASCII here, so a byte of a longer UTF-8 sequence counts as a token
 * boundary; just the white space and word boundary tests read whole code points. Views handed back
 * point into the caller's text, which must outlive them.
 */
#include "TessalModelData/Ollama/ModelSourcePatterns.h"

#include <array>
#include <charconv>
#include <cmath>

#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// [a-z0-9] searched case-insensitively.
bool isAlphanumeric(char c) { return isDigit(c) || isLetter(c); }
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char raised(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string uppercasedASCII(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = raised(c);
    return result;
}

// `literal` (lower case) at `at`, ignoring ASCII case.
bool hasAt(std::string_view text, std::size_t at, std::string_view literal) {
    // The order of the two tests matters: with `at` past the end, text.size() - at would wrap
    // round to a huge unsigned number and let the loop read out of bounds.
    if (at > text.size() || text.size() - at < literal.size()) return false;
    for (std::size_t index = 0; index < literal.size(); ++index) {
        if (lowered(text[at + index]) != literal[index]) return false;
    }
    return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view literal, std::size_t from) {
    // An empty literal finds nothing, which also keeps literal[0] below valid. A `from` past the
    // end skips the loop and gives npos too.
    if (literal.empty() || text.size() < literal.size()) return npos;
    for (std::size_t at = from; at + literal.size() <= text.size(); ++at) {
        if (lowered(text[at]) == literal[0] && hasAt(text, at, literal)) return at;
    }
    return npos;
}

// A character of \w (letters, marks, digits, connector punctuation) starts at `at`.
// Outside ASCII: everything that is not white space, a control or other punctuation.
bool isWordAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return false;
    char c = text[at];
    if (static_cast<unsigned char>(c) < 0x80) return isAlphanumeric(c) || c == '_';
    const char32_t scalar = text::scalarAt(text, at).value;
    // The replacement character is no letter, so it ends a word.
    if (scalar == U'\uFFFD') return false;
    // These two are answered before the class tests below, so their result does not depend on what
    // isControl says of them.
    if (scalar == 0x200C || scalar == 0x200D) return true;
    bool connector = scalar == 0x203F || scalar == 0x2040 || scalar == 0x2054 || scalar == 0xFE33 || scalar == 0xFE34 ||
                     (scalar >= 0xFE4D && scalar <= 0xFE4F) || scalar == 0xFF3F;
    if (connector) return true;
    return !text::isWhitespace(scalar) && !text::isControl(scalar) && !text::isPunctuation(scalar);
}

// Length of the white space (\s*) that starts at `at`.
std::size_t whitespaceAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size()) {
        const text::Utf8Scalar scalar = text::scalarAt(text, end);
        if (!text::isWhitespace(scalar.value)) break;
        // Steps by the code point's length in bytes, so `end` stays on a character boundary after
        // white space of several bytes.
        end += scalar.length;
    }
    return end - at;
}

std::size_t digitsEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && isDigit(text[at])) ++at;
    return at;
}

// (?=$|[^a-z0-9])
bool endsToken(std::string_view text, std::size_t at) { return at >= text.size() || !isAlphanumeric(text[at]); }
// (?:^|[^a-z0-9]) just before `at`
bool startsToken(std::string_view text, std::size_t at) { return at == 0 || !isAlphanumeric(text[at - 1]); }

// The end of a quantization token at `at`, or npos.
std::size_t quantizationEnd(std::string_view text, std::size_t at) {
    // "q4_k_m.gguf" at 0: "q4" sets end to 2, "_k" moves it to 4, "_m" to 6, and the "." ends the
    // token, so 6 is returned. "q4km" stops at 2 before a letter and gives npos.
    std::size_t end = npos;
    auto in = [&](std::size_t index, std::string_view set) {
        return index < text.size() && set.find(lowered(text[index])) != npos;
    };
    if (hasAt(text, at, "iq") && in(at + 2, "1234")) {
        end = at + 3;
    } else if (hasAt(text, at, "tq") && in(at + 2, "12")) {
        end = at + 3;
    } else if (hasAt(text, at, "q") && in(at + 1, "23456789")) {
        end = at + 2;
    }
    if (end != npos) {
        // (?:_[a-z0-9]+)*, greedy; after it only an underscore or a non-letter can follow.
        while (end + 1 < text.size() && text[end] == '_' && isAlphanumeric(text[end + 1])) {
            // Each round takes one underscore and the whole run after it. An underscore with no
            // letter or digit behind it is left out, so "q4_" yields just "q4".
            end += 1;
            while (end < text.size() && isAlphanumeric(text[end])) ++end;
        }
        if (endsToken(text, end)) return end;
    }
    // The order of the entries is free: a hit must also end its token, so at one position at most
    // one of them can fit.
    static constexpr std::array<std::string_view, 10> others{"bf16", "fp16", "f16",   "fp32",  "f32",
                                                             "int4", "int8", "mxfp4", "mxfp8", "nvfp4"};
    for (std::string_view literal : others) {
        if (hasAt(text, at, literal) && endsToken(text, at + literal.size())) return at + literal.size();
    }
    return npos;
}

// The end of "[0-9]+(?:\.[0-9]+)?[bm]" at `at` followed by a token end, or npos.
std::size_t parameterSizeEnd(std::string_view text, std::size_t at) {
    std::size_t end = digitsEnd(text, at);
    if (end == at) return npos;
    auto unitAt = [&](std::size_t index) {
        return index < text.size() && (lowered(text[index]) == 'b' || lowered(text[index]) == 'm') &&
               endsToken(text, index + 1);
    };
    // The fraction is tried first, so "1.5b" ends at 4 as one token. A "." without a digit after
    // it is not part of the number.
    if (end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1])) {
        std::size_t fraction = digitsEnd(text, end + 1);
        if (unitAt(fraction)) return fraction + 1;
    }
    return unitAt(end) ? end + 1 : npos;
}

// The number text of "([0-9]+(?:\.[0-9]+)?)\s*([KMGT])B\b" at `at`, and its unit letter.
std::optional<std::pair<std::string_view, char>> sizeAt(std::string_view text, std::size_t at) {
    std::size_t whole = digitsEnd(text, at);
    auto unitAfter = [&](std::size_t numberEnd) -> std::optional<char> {
        // Index of the first byte after any white space; the unit letter has to stand there and
        // the "B" right behind it.
        std::size_t unit = numberEnd + whitespaceAt(text, numberEnd);
        if (unit + 1 >= text.size()) return std::nullopt;
        char letter = raised(text[unit]);
        if (letter != 'K' && letter != 'M' && letter != 'G' && letter != 'T') return std::nullopt;
        // The word test is the closing \b: "5 GB," passes, while "5 GBit" fails on the "i".
        if (raised(text[unit + 1]) != 'B' || isWordAt(text, unit + 2)) return std::nullopt;
        return letter;
    };
    if (whole + 1 < text.size() && text[whole] == '.' && isDigit(text[whole + 1])) {
        std::size_t fraction = digitsEnd(text, whole + 1);
        // Only the digits and the fraction go into the view, since parseSize requires the number
        // parser to consume all of it.
        if (auto unit = unitAfter(fraction)) return std::pair{text.substr(at, fraction - at), *unit};
    }
    if (auto unit = unitAfter(whole)) return std::pair{text.substr(at, whole - at), *unit};
    return std::nullopt;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// The tag of a valid `href=["']/library/TAG["']` at `at`, or nothing.
std::optional<std::string_view> tagOfLinkAt(std::string_view html, std::size_t at) {
    constexpr std::string_view opening = "href=";
    constexpr std::string_view folder = "/library/";
    if (!hasAt(html, at, opening) || at + opening.size() >= html.size() || !isQuote(html[at + opening.size()])) {
        return std::nullopt;
    }
    std::size_t start = at + opening.size() + 1;
    if (!hasAt(html, start, folder)) return std::nullopt;
    start += folder.size();
    // The value runs to the first quote or angle bracket. Reaching the end of the page or an angle
    // bracket first means the attribute was never closed, so there is no link.
    std::size_t end = start;
    bool innerColon = false;
    while (end < html.size()) {
        char c = html[end];
        if (c == '"' || c == '\'' || c == '<' || c == '>') break;
        ++end;
    }
    if (end >= html.size() || !isQuote(html[end])) return std::nullopt;
    // "[^"'<>]+:[^"'<>]+": a colon with something on both sides.
    for (std::size_t index = start + 1; index + 1 < end; ++index) {
        if (html[index] == ':') {
            innerColon = true;
            break;
        }
    }
    if (!innerColon) return std::nullopt;
    return html.substr(start, end - start);
}

}  // namespace

// The first character must be a letter or digit, so names such as ".." or "-x" are refused, and a
// slash is refused anywhere.
bool ModelSourcePatterns::isName(std::string_view text) {
    if (text.empty() || !isAlphanumeric(text.front())) return false;
    for (char c : text) {
        if (!isAlphanumeric(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

bool ModelSourcePatterns::isSplitPart(std::string_view text) {
    // "-00001-of-00003.gguf"
    constexpr std::size_t length = 20;
    if (text.size() < length) return false;
    // Offsets in the 20 byte tail: "-" at 0, five digits at 1 to 5, "-of-" at 6 to 9, five digits
    // at 10 to 14 and ".gguf" at 15 to 19. Whatever stands before the tail is not looked at.
    std::string_view tail = text.substr(text.size() - length);
    auto digitsIn = [&](std::size_t from) {
        for (std::size_t index = from; index < from + 5; ++index) {
            if (!isDigit(tail[index])) return false;
        }
        return true;
    };
    return tail[0] == '-' && digitsIn(1) && hasAt(tail, 6, "-of-") && digitsIn(10) && hasAt(tail, 15, ".gguf");
}

std::optional<std::string> ModelSourcePatterns::quantization(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A token may start only at the front or after a character that is no letter or digit, so
        // the "q4" inside "xq4" is passed over.
        if (!startsToken(text, at)) continue;
        if (std::size_t end = quantizationEnd(text, at); end != npos) return uppercasedASCII(text.substr(at, end - at));
    }
    return std::nullopt;
}

std::optional<std::string> ModelSourcePatterns::parameterSize(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        // In "llama3.1-8b" the 3 follows a letter and is skipped, the 1 has no unit behind it, and
        // the 8 gives "8B".
        if (!startsToken(text, at)) continue;
        if (std::size_t end = parameterSizeEnd(text, at); end != npos) {
            return uppercasedASCII(text.substr(at, end - at));
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> ModelSourcePatterns::parseSize(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (!isDigit(text[at])) {
            ++at;
            continue;
        }
        // In "1.2.5 GB" the start at 1 fails, as another "." follows "1.2"; the scan goes on at
        // the 2 and finds 2.5 GB.
        if (auto found = sizeAt(text, at)) {
            auto [number, unit] = *found;
            double value = 0;
            auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
            // The first size found decides: when its number can't be converted or is out of range
            // the answer is none, and no later size is tried.
            if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
            double scale = unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : unit == 'G' ? 1e9 : 1e12;
            double bytes = value * scale;
            // The range test must come before the cast, because converting a double outside the
            // range of int64_t is undefined. 9300000 TB would be 9.3e18 bytes, more than 2^63, and
            // gives none.
            if (!std::isfinite(value) || value < 0 || !std::isfinite(bytes) || bytes >= 9223372036854775808.0) {
                return std::nullopt;
            }
            // "1.5 GB" becomes 1.5 * 1e9 = 1500000000; a remaining fraction of a byte is cut off.
            return static_cast<std::int64_t>(bytes);
        }
        // A later start inside the same run of digits ends the same way.
        at = digitsEnd(text, at);
    }
    return std::nullopt;
}

std::string ModelSourcePatterns::lastPathComponent(std::string_view path) {
    if (path.empty()) return {};
    // Stripping stops at one character, so "///" is reduced to "/" and stays recognizable as the
    // root, while "a/b//" becomes "a/b" and yields "b".
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    std::string_view trimmed = path.substr(0, end);
    if (trimmed == "/") return "/";
    std::size_t slash = trimmed.rfind('/');
    return std::string(slash == npos ? trimmed : trimmed.substr(slash + 1));
}

std::string_view ModelSourcePatterns::pathExtension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz", and a name ending in "." gives an empty extension as well.
    if (dot == npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::vector<ModelSourcePatterns::TagLink> ModelSourcePatterns::tagLinks(std::string_view html) {
    std::vector<TagLink> links;
    std::size_t from = 0;
    // The tag's closing ">" and the last valid link target before it, kept while
    // several "<a" share one tag; and the last "</a>" found (searches only move on).
    std::size_t cachedTagEnd = npos;
    std::optional<std::size_t> cachedTarget;
    std::size_t closing = npos;
    while (from < html.size()) {
        std::size_t start = findIgnoringCase(html, "<a", from);
        if (start == npos) break;
        // Rejects longer tag names such as "<abbr". The scan moves on by one byte only, so a real
        // "<a" close behind is still seen.
        if (isWordAt(html, start + 2)) {  // \b after "<a"
            from = start + 1;
            continue;
        }
        std::size_t tagEnd = html.find('>', start + 2);
        if (tagEnd == npos) break;  // no later "<a" has a ">" either
        if (tagEnd != cachedTagEnd) {
            // [^>]* is greedy: the rightmost valid target before the ">" wins.
            cachedTagEnd = tagEnd;
            cachedTarget.reset();
            // Runs backwards from the ">" and stops at the first target that fits, which is the
            // rightmost. It is done once for each ">", since a later "<a" with the same ">" can
            // use the result.
            for (std::size_t at = tagEnd; at-- > start + 2;) {
                if (lowered(html[at]) == 'h' && tagOfLinkAt(html, at)) {
                    cachedTarget = at;
                    break;
                }
            }
        }
        // The cached target may lie before a later "<a" that shares the ">"; it then belongs to
        // the earlier one and doesn't count.
        if (!cachedTarget || *cachedTarget < start + 2) {
            from = start + 1;
            continue;
        }
        if (closing == npos || closing <= tagEnd) closing = findIgnoringCase(html, "</a>", tagEnd + 1);
        if (closing == npos) break;  // no later link is closed either
        // The text between the ">" and the nearest "</a>" is kept with its markup; linkText turns
        // it into plain text.
        links.push_back({*tagOfLinkAt(html, *cachedTarget), html.substr(tagEnd + 1, closing - tagEnd - 1)});
        // Goes on behind the four characters of "</a>", so matches never overlap.
        from = closing + 4;
    }
    return links;
}

std::string ModelSourcePatterns::linkText(std::string_view innerHTML) {
    std::string result;
    // Enough for the whole result: a tag has at least two characters and is replaced by one.
    result.reserve(innerHTML.size());
    std::size_t at = 0;
    while (at < innerHTML.size()) {
        std::size_t open = innerHTML.find('<', at);
        if (open == npos) break;
        std::size_t close = innerHTML.find('>', open + 1);
        // A "<" that is never closed is ordinary text; it and the rest are copied by the append
        // after the loop.
        if (close == npos) break;
        result.append(innerHTML.substr(at, open - at));
        // The space keeps neighbouring pieces apart: "<b>7B</b>4 GB" becomes " 7B 4 GB", where the
        // size can still be read on its own.
        result.push_back(' ');
        at = close + 1;
    }
    result.append(innerHTML.substr(at));
    return result;
}

}  // namespace tessal
