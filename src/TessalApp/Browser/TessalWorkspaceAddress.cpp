/*
 * Sorts typed text through a fixed order of tests and prepares addresses for display. resolve()
 * trims the text, then tries it as a full URL, as a bare host and last as a search phrase; a URL
 * or host must also pass isAllowedWebsite(). isAddressHost(), built on the IPv4 and loopback
 * tests, draws the line between a host and a search. displayText() stands apart from this path: it
 * decodes some escapes after the host, so its result is for reading and may no longer be a
 * well-formed URL.
 */
#include "TessalApp/Browser/TessalWorkspaceAddress.h"

#include <unicode/uchar.h>

#include <regex>

#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal::TessalWorkspaceAddress {
namespace {

// Z categories and the line breaks U+000A to U+000D and U+0085.
bool isSpace(char32_t scalar) {
    if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85) return true;
    // The zero width space U+200B is a format character, not a space separator, so it is not in
    // this list and trimming leaves it in place.
    return scalar == 0x20 || scalar == 0xA0 || scalar == 0x1680 || (scalar >= 0x2000 && scalar <= 0x200A) ||
           scalar == 0x2028 || scalar == 0x2029 || scalar == 0x202F || scalar == 0x205F || scalar == 0x3000;
}

bool containsSpace(std::string_view text) {
    for (char32_t scalar : text::scalars(text))
        if (isSpace(scalar)) return true;
    return false;
}

std::string trimmedSpace(std::string_view text) {
    // Trimming goes by scalar, not by byte, because a space such as U+3000 takes three bytes in
    // UTF-8 and has to go whole. Text made of spaces alone ends with begin == end and gives an
    // empty string, which resolve() refuses.
    auto scalars = text::scalars(text);
    std::size_t begin = 0, end = scalars.size();
    while (begin < end && isSpace(scalars[begin])) ++begin;
    while (end > begin && isSpace(scalars[end - 1])) --end;
    return text::fromScalars(
        {scalars.begin() + static_cast<std::ptrdiff_t>(begin), scalars.begin() + static_cast<std::ptrdiff_t>(end)});
}

// Splits at each dot and keeps empty pieces, so "a..b" gives "a", "" and "b", and an empty host
// gives one empty piece; the callers refuse hosts by those empty pieces. The views point into
// `host`, which must outlive them.
std::vector<std::string_view> pieces(std::string_view host) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (true) {
        const auto dot = host.find('.', start);
        if (dot == std::string_view::npos) {
            result.push_back(host.substr(start));
            return result;
        }
        result.push_back(host.substr(start, dot - start));
        start = dot + 1;
    }
}

bool isLabelCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-';
}

// RFC 3986 unreserved characters stay; everything else is escaped in the "q" value.
std::string queryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    // Works on the UTF-8 bytes, so one letter may become several escapes: "ı" is C4 B1 and turns
    // into "%C4%B1", and a space turns into "%20". The unsigned type matters: a negative char
    // shifted right would index before the start of `hex`.
    for (unsigned char character : text) {
        if (std::isalnum(character) || character == '-' || character == '.' || character == '_' || character == '~') {
            result += static_cast<char>(character);
        } else {
            result += '%';
            result += hex[character >> 4];
            result += hex[character & 0xF];
        }
    }
    return result;
}

// The -1 for anything but a hex digit is what displayText() tests before it combines two digits
// into a byte.
int hexValue(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

// A decoded character that reads as what it is: no control, format, separator, white
// space or default-ignorable character, nothing unassigned or private, no replacement
// character, nothing drawn like ASCII punctuation, and none of the lock emoji a page could
// put beside the field's own lock.
bool isShownDecoded(char32_t scalar) {
    const auto character = static_cast<UChar32>(scalar);
    switch (u_charType(character)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            break;
    }
    // The category test alone lets some invisible characters through: the Hangul filler U+3164
    // counts as a letter, and only its default-ignorable property gives it away.
    if (u_isUWhiteSpace(character) || u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
    // Both the object replacement and the replacement character belong to a symbol category, so
    // the switch above does not catch them.
    if (scalar == 0xFFFC || scalar == 0xFFFD) return false;
    // A slash, at-sign or other sign drawn like ASCII's would fake a part of the address.
    if (text::looksLikeAsciiSymbol(scalar)) return false;
    return !(scalar >= 0x1F50F && scalar <= 0x1F513);
}

// The scalar that `bytes` begins with and its length, or a length of 0 when they do not
// begin with one well-formed UTF-8 sequence.
std::pair<char32_t, std::size_t> leadingScalar(std::string_view bytes) {
    // `bytes` must not be empty, since the first byte is read unchecked; the loop in displayText()
    // calls this only while bytes remain.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // The high bits of the first byte give the length: 0xC4 >> 5 is 6, so two bytes are expected,
    // while a continuation byte such as 0xB1 matches no case and gives 0. The validity test then
    // judges the bytes that follow.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || length > bytes.size() || !text::isValidUtf8(bytes.substr(0, length))) return {0, 0};
    return {text::scalars(bytes.substr(0, length)).front(), length};
}

}  // namespace

std::string displayText(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::string(url);
    const auto pathStart = url.find_first_of("/?#", schemeEnd + 3);
    if (pathStart == std::string_view::npos) return std::string(url);
    // Scheme and host are copied untouched, so an escape inside the host is never decoded. Without
    // a path, query or fragment the whole address was returned above.
    std::string shown(url.substr(0, pathStart));
    std::size_t at = pathStart;
    while (at < url.size()) {
        if (url[at] != '%') {
            shown += url[at++];
            continue;
        }
        // A run of escapes, decoded together: one letter may take several of them.
        std::string bytes;
        std::size_t end = at;
        // Only complete escapes join the run. A stray "%" or one cut short, as in "%4" at the end,
        // leaves `bytes` empty and is copied as it stands, which also moves `at` on so that the
        // outer loop ends.
        while (end + 2 < url.size() && url[end] == '%' && hexValue(url[end + 1]) >= 0 && hexValue(url[end + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(url[end + 1]) * 16 + hexValue(url[end + 2]));
            end += 3;
        }
        if (bytes.empty()) {
            shown += url[at++];
            continue;
        }
        std::size_t used = 0;
        while (used < bytes.size()) {
            const auto [scalar, length] = leadingScalar(std::string_view(bytes).substr(used));
            // Tells whether this scalar closes the whole address, not just the run: in "/a%20" the
            // space is last and stays "%20", while in "/a%20b" it is shown as a space.
            const bool lastOfAddress = end == url.size() && used + length == bytes.size();
            // A space is shown only alone: a run of them could push the rest out of sight.
            const bool spaceBefore = used > 0 ? bytes[used - 1] == ' ' : (at > 0 && url[at - 1] == ' ');
            const bool spaceAfter =
                used + 1 < bytes.size() ? bytes[used + 1] == ' ' : (end < url.size() && url[end] == ' ');
            // A one-byte scalar is decoded only when it is a lone space, so "%2F" and even "%41"
            // stay escaped; longer sequences depend on isShownDecoded().
            const bool decoded = length > 1
                                     ? isShownDecoded(scalar)
                                     : (length == 1 && scalar == U' ' && !lastOfAddress && !spaceBefore && !spaceAfter);
            const std::size_t taken = length == 0 ? 1 : length;
            if (decoded) {
                shown.append(bytes, used, taken);
            } else {
                // Each decoded byte came from three characters, so byte `used` of the run starts
                // at `at + used * 3`. Copying from the URL keeps the original hex case. A
                // malformed byte counts as one, so decoding picks up again at the next byte.
                shown.append(url.substr(at + used * 3, taken * 3));
            }
            used += taken;
        }
        at = end;
    }
    return shown;
}

bool isIPv4Host(std::string_view host) {
    const auto parts = pieces(host);
    if (parts.size() != 4) return false;
    for (auto part : parts) {
        if (part.empty() || part.size() > 10) return false;
        long value = 0;
        for (char digit : part) {
            if (digit < '0' || digit > '9') return false;
            value = value * 10 + (digit - '0');
        }
        if (value > 255) return false;
    }
    return true;
}

// Brackets are stripped so that "[::1]" and "::1" compare alike, and lowercasing does the same for
// "LOCALHOST". `stripped` is a view into `lower`, which must stay alive until the return.
bool isLoopbackHost(std::string_view host) {
    std::string lower = text::lowercased(host);
    std::string_view stripped = lower;
    while (!stripped.empty() && (stripped.front() == '[' || stripped.front() == ']')) stripped.remove_prefix(1);
    while (!stripped.empty() && (stripped.back() == '[' || stripped.back() == ']')) stripped.remove_suffix(1);
    if (stripped == "localhost" || text::endsWith(stripped, ".localhost") || stripped == "::1") return true;
    // The prefix alone is not enough: "127.example.com" is an ordinary name, so the host must also
    // be four numbers.
    return text::startsWith(stripped, "127.") && isIPv4Host(stripped);
}

bool isAddressHost(std::string_view host) {
    if (isLoopbackHost(host) || isIPv4Host(host)) return true;
    const auto labels = pieces(host);
    // A single word such as "weather" is no host and goes on to the search, while "node.js" has
    // two valid labels and is opened as a website. "localhost" has one label too, but the loopback
    // test has already accepted it.
    if (labels.size() < 2) return false;
    for (auto label : labels) {
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        for (char character : label)
            if (!isLabelCharacter(character)) return false;
    }
    return true;
}

bool isAllowedWebsite(std::string_view url) {
    const auto components = URLComponents::parse(url);
    if (!components || !components->scheme) return false;
    const std::string scheme = text::lowercased(*components->scheme);
    if (scheme != "http" && scheme != "https") return false;
    if (!components->host || components->host->empty()) return false;
    if (components->user || components->password) return false;
    if (components->port && (*components->port < 1 || *components->port > 65535)) return false;
    if (containsSpace(*components->host) || text::containsControlCharacters(*components->host)) return false;
    return !text::containsControlCharacters(url);
}

TessalWorkspaceAddressResolution resolve(std::string_view input) {
    const std::string trimmed = trimmedSpace(input);
    if (trimmed.empty() || text::containsControlCharacters(trimmed)) return TessalWorkspaceAddressResolution::invalid();
    if (trimmed.find("://") != std::string::npos) {
        if (!isAllowedWebsite(trimmed)) return TessalWorkspaceAddressResolution::invalid();
        return {TessalWorkspaceWebsiteLocation{trimmed}};
    }
    // Text with a space inside is never tried as a host, so "example.com news" becomes a search.
    if (!containsSpace(trimmed)) {
        auto components = URLComponents::parse("https://" + trimmed);
        if (components && components->host && isAddressHost(*components->host)) {
            if (components->user || components->password) return TessalWorkspaceAddressResolution::invalid();
            if (isLoopbackHost(*components->host)) components->scheme = "http";
            const std::string url = components->string();
            if (!isAllowedWebsite(url)) return TessalWorkspaceAddressResolution::invalid();
            return {TessalWorkspaceWebsiteLocation{url}};
        }
    }
    static const auto& schemeLike = immortal<std::regex>("^[A-Za-z][A-Za-z0-9+.-]*:");
    // This test must follow the host test, because "localhost:3000" also looks like a scheme and a
    // colon. What gets here and still matches, such as "mailto:", is refused instead of being sent
    // to the search engine.
    if (std::regex_search(trimmed, schemeLike)) return TessalWorkspaceAddressResolution::invalid();
    return {TessalWorkspaceWebsiteLocation{"https://" + std::string(searchHost) + "/?q=" + queryValue(trimmed)}};
}

}  // namespace tessal::TessalWorkspaceAddress
