/*
 * Decodes, repairs, measures, cuts and maps UTF-8 text. Scalar work steps through next(), which
 * reads one scalar or one ill-formed subpart at a time, and appendScalar() with writeScalar()
 * turns values back into bytes. Grapheme work runs a per-thread ICU break iterator directly over
 * the UTF-8 bytes, so the positions it reports can cut the text without conversion. Case mapping,
 * folding and normalisation go through UTF-16 and back, with a shortcut for pure ASCII in the
 * three plain case functions. Emoji-aware control detection works on an array of scalars, since it
 * has to look at neighbours on both sides.
 */
#include "Platform/Text.h"

// The collation helpers are in TextCollation.cpp: they alone need ICU's i18n library.

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "Platform/TextControls.h"

namespace tessal::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the scalar at `i`, advancing past it (or past the maximal ill-formed
// subpart, returning a negative value).
UChar32 next(std::string_view text, std::size_t& i) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t index = static_cast<int32_t>(i);
    int32_t length = static_cast<int32_t>(text.size());
    UChar32 c;
    // U8_NEXT makes c negative on ill-formed input and still moves the index by at least one byte,
    // so loops built on next() end. For the bytes E2 82 41 it consumes E2 82 as one error and
    // leaves 41 to be read as "A".
    U8_NEXT(bytes, index, length, c);
    i = static_cast<std::size_t>(index);
    return c;
}

icu::UnicodeString toUnicode(std::string_view text) {
    // fromUTF8 puts U+FFFD in place of ill-formed bytes, so whatever passes through here comes
    // back from toUtf8() as valid UTF-8.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::BreakIterator& characterIterator() {
    // A break iterator holds its text and current position, so threads cannot share one. Within a
    // thread it is shared state: each user sets its own text first and must be done before the
    // next one starts.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return created;
    }();
    return *iterator;
}

// Byte offsets of every grapheme boundary, including 0 and the end.
std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    // A text of n clusters gives n + 1 offsets, in rising order. "e" + U+0301 + "x" is four bytes
    // and two clusters, and gives 0, 3, 4. The empty text gives just 0, which callers read as no
    // clusters.
    std::vector<std::size_t> boundaries;
    if (text.empty()) {
        boundaries.push_back(0);
        return boundaries;
    }
    // UText over UTF-8 reports native (byte) indexes.
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    auto& iterator = characterIterator();
    iterator.setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        // Without ICU's answer each byte counts as a cluster of its own, so the list still starts
        // at 0 and ends at the text's size.
        for (std::size_t i = 0; i <= text.size(); ++i) boundaries.push_back(i);
        return boundaries;
    }
    for (int32_t position = iterator.first(); position != icu::BreakIterator::DONE; position = iterator.next()) {
        boundaries.push_back(static_cast<std::size_t>(position));
    }
    // Detach before closing the UText the iterator refers to.
    iterator.setText(icu::UnicodeString());
    utext_close(utext);
    return boundaries;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    // Most text is ASCII: skip eight bytes at a time while no high bit is set.
    while (i + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        // The mask tests the top bit of all eight bytes at once, whatever the byte order. On a
        // hit, i still stands at the start of this word, behind nothing but ASCII, so the loop
        // below begins on a scalar boundary. It also handles the last bytes that do not fill a
        // word.
        if ((word & 0x8080808080808080ULL) != 0) break;
        i += 8;
    }
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (next(bytes, i) < 0) return false;
    }
    return true;
}

std::string sanitizeUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // A single bad byte grows to the three bytes of U+FFFD, so the result can be longer than the
    // input. The spare room covers four such bytes before the string has to grow.
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        UChar32 c = next(bytes, i);
        appendScalar(out, c < 0 ? kReplacement : static_cast<char32_t>(c));
    }
    return out;
}

std::size_t incompleteUtf8Tail(std::string_view bytes) {
    // Looks back for the last lead byte, at most three bytes, because a character that still lacks
    // a byte has at most three. With the tail E2 82, the first step skips 82, the second finds E2,
    // which needs three bytes and has two, and the result is 2.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        auto lead = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((lead & 0xC0) == 0x80) continue;
        // Stays 0 for ASCII and for bytes that cannot start a character (C0, C1, F5 and up), so
        // the length test below reports nothing pending for them. A complete character ends there
        // too: E2 82 AC has length 3 at back 3.
        std::size_t length = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        }
        if (length <= back) return 0;
        if (back >= 2) {
            // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
            auto second = static_cast<unsigned char>(bytes[bytes.size() - back + 1]);
            unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
            unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
            // No further byte can repair a bad second byte. The tail ED A0 would begin a
            // surrogate, A0 is above the limit 9F, and so the bytes are not held back.
            if (second < low || second > high) return 0;
        }
        return back;
    }
    // Reached when the bytes looked at are all continuation bytes, as after a complete four-byte
    // character such as F0 9F 98 80, or when the input is empty.
    return 0;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t cut = maxBytes;
    // Step back over continuation bytes so the cut falls on a scalar start.
    std::size_t steps = 0;
    // text[cut] is the first byte left out, and it exists because the text is longer than
    // maxBytes. For "€" (E2 82 AC) and a limit of 2, cut moves from AC over 82 to E2 at 0, so the
    // result is empty rather than two thirds of a character.
    while (cut > 0 && steps < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
        ++steps;
    }
    // Still on a continuation byte after the steps back means the bytes are ill-formed here, with
    // no scalar start to respect, so the plain byte limit applies.
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return text.substr(0, maxBytes);
    return text.substr(0, cut);
}

std::string_view utf8Suffix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t start = text.size() - maxBytes;
    std::size_t steps = 0;
    // Moves forward, so the result can shrink but not exceed maxBytes. For "a€" (four bytes) and a
    // limit of 2, start goes from 2 to 4 and the suffix is empty. The bounds test comes first
    // because start may equal the size, as it does when maxBytes is 0.
    while (start < text.size() && steps < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        ++start;
        ++steps;
    }
    return text.substr(start);
}

Utf8Scalar scalarAt(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) return {lead, offset, 1, true};
    std::size_t end = offset;
    const UChar32 c = next(text, end);
    // The length covers the whole ill-formed subpart and is at least 1, so a caller that adds it
    // to the offset moves on. A U+FFFD that really stands in the text has the same value but is
    // marked valid.
    return c < 0 ? Utf8Scalar{kReplacement, offset, end - offset, false}
                 : Utf8Scalar{static_cast<char32_t>(c), offset, end - offset, true};
}

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> out;
    // Each scalar or ill-formed subpart takes at least one byte, so the byte count is an upper
    // bound and the vector does not reallocate.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        UChar32 c = next(text, i);
        out.push_back(c < 0 ? kReplacement : static_cast<char32_t>(c));
    }
    return out;
}

std::string fromScalars(const std::vector<char32_t>& values) {
    std::string out;
    out.reserve(values.size());
    // appendScalar() does not check its argument. Surrogates and values above U+10FFFF are
    // replaced first, since encoding them as they are would give ill-formed UTF-8.
    for (char32_t c : values) appendScalar(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
    return out;
}

std::string fromScalar(char32_t scalar) { return fromScalars({scalar}); }

void appendScalar(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, writeScalar(bytes, c));
}

char* writeScalar(char* to, char32_t c) {
    // Writes no terminator, and the caller provides room for up to four bytes. The lead byte takes
    // the top bits and each following byte six more: U+20AC gives E0 | 2, 80 | 02 and 80 | 2C,
    // that is E2 82 AC.
    if (c < 0x80) {
        *to++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *to++ = static_cast<char>(0xC0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return to;
}

std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // An ill-formed subpart counts as one, so the result equals scalars(text).size() without
        // building the vector.
        next(text, i);
        ++count;
    }
    return count;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t count = 0;
    // Scalars from U+10000 up take a surrogate pair in UTF-16, so "a😀" counts 3.
    for (char32_t c : scalars(text)) count += c >= 0x10000 ? 2 : 1;
    return count;
}

std::size_t graphemeCount(std::string_view text) {
    if (text.empty()) return 0;
    return graphemeBoundaries(text).size() - 1;
}

std::size_t graphemePrefixSize(std::string_view text, std::size_t count) {
    if (count == 0 || text.empty()) return 0;
    // Stops at the count-th boundary: the cost follows the prefix, not the text.
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    auto& iterator = characterIterator();
    iterator.setText(utext, status);
    std::size_t size = text.size();
    if (U_FAILURE(status)) {
        // Follows the fallback of graphemeBoundaries(), where one byte is one cluster.
        size = std::min(count, text.size());
    } else {
        iterator.first();
        // first() stands on offset 0, which ends no cluster, so counting starts with next(). For
        // "e" + U+0301 + "x", count 1 gives 3 bytes. Count 5 passes 3 and 4, then meets DONE and
        // keeps 4, the whole text.
        for (std::size_t seen = 0; seen < count; ++seen) {
            const int32_t position = iterator.next();
            if (position == icu::BreakIterator::DONE) break;
            size = static_cast<std::size_t>(position);
        }
    }
    // The iterator outlives this call, so it must let go of the UText before that is closed.
    // Success and failure both pass through here.
    iterator.setText(icu::UnicodeString());
    utext_close(utext);
    return size;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    return std::string(text.substr(0, graphemePrefixSize(text, count)));
}

std::string graphemeSuffix(std::string_view text, std::size_t count) {
    auto boundaries = graphemeBoundaries(text);
    // With boundaries 0, 3, 4, a count of 1 picks index 3 - 1 - 1 = 1 and cuts at byte 3. A count
    // of 2 reaches the first boundary, so the whole text is returned. A count of 0 cuts at the end
    // and gives an empty string.
    if (count + 1 >= boundaries.size()) return std::string(text);
    return std::string(text.substr(boundaries[boundaries.size() - 1 - count]));
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    auto boundaries = graphemeBoundaries(text);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        out.emplace_back(text.substr(boundaries[i], boundaries[i + 1] - boundaries[i]));
    }
    return out;
}

bool isWhitespace(char32_t scalar) { return u_isUWhiteSpace(static_cast<UChar32>(scalar)); }

bool isControl(char32_t scalar) {
    const auto category = u_charType(static_cast<UChar32>(scalar));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

bool isHidden(char32_t scalar) {
    const auto character = static_cast<UChar32>(scalar);
    switch (u_charType(character)) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        // Decoding UTF-8 does not yield surrogates; this case serves callers that pass a raw
        // value.
        case U_SURROGATE:
            return true;
        default:
            break;
    }
    // Finds what the categories above miss: the variation selector U+FE0F is a nonspacing mark by
    // category, yet default-ignorable by property.
    if (u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return true;
    // Drawn as blank glyphs: not every Unicode version counts the Hangul fillers as
    // ignorable, and none counts the blank Braille pattern.
    return scalar == 0x115F || scalar == 0x1160 || scalar == 0x3164 || scalar == 0xFFA0 || scalar == 0x2800;
}

// The macro turns the category into a single bit, so one mask tests nonspacing, spacing and
// enclosing marks together.
bool isMark(char32_t scalar) { return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_M_MASK) != 0; }

bool isPunctuation(char32_t scalar) { return u_ispunct(static_cast<UChar32>(scalar)); }

std::string trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        std::size_t i = begin;
        UChar32 c = next(text, i);
        // An ill-formed sequence counts as content: it stops the trimming and stays in the result.
        if (c < 0 || !isWhitespace(static_cast<char32_t>(c))) break;
        begin = i;
    }
    while (end > begin) {
        // Find the start of the last scalar.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t i = start;
        UChar32 c = next(text.substr(0, end), i);
        // The decoded scalar has to reach exactly to end. U+3000 (E3 80 80) does and is trimmed.
        // For a space followed by a stray 80, start lands on the space, decoding stops one byte
        // short, and the trimming ends; otherwise the stray byte would vanish along with the
        // space.
        if (c < 0 || i != end || !isWhitespace(static_cast<char32_t>(c))) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

// The same as trimmed(text).empty(), without a copy of a long text: empty exactly when
// every scalar from the start is whitespace.
bool isWhitespaceOrEmpty(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        UChar32 c = next(text, at);
        if (c < 0 || !isWhitespace(static_cast<char32_t>(c))) return false;
    }
    return true;
}

bool containsControlCharacters(std::string_view text, bool allowNewlinesAndTabs) {
    // Ill-formed bytes arrive as U+FFFD, which is a symbol by category and so does not count as a
    // control character.
    for (char32_t c : scalars(text)) {
        if (allowNewlinesAndTabs && (c == '\n' || c == '\r' || c == '\t')) continue;
        if (isControl(c)) return true;
    }
    return false;
}

namespace {

// Extended_Pictographic leaves out the digits, "#" and "*", which Unicode's Emoji property
// includes, so a joiner between two digits is not taken for part of an emoji.
bool isEmoji(char32_t scalar) { return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EXTENDED_PICTOGRAPHIC); }

// What may stand between an emoji and a joiner: a variation selector or a skin tone.
bool extendsEmoji(char32_t scalar) {
    return (scalar >= 0xFE00 && scalar <= 0xFE0F) ||
           u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI_MODIFIER);
}

// The cancel tag U+E007F lies just past this range, so a run of tags stops in front of it and the
// caller can test for it separately.
bool isTag(char32_t scalar) { return scalar >= 0xE0020 && scalar <= 0xE007E; }
constexpr char32_t kCancelTag = 0xE007F;
constexpr char32_t kBlackFlag = 0x1F3F4;

}  // namespace

// Returns one flag per scalar at the same index. The first pass marks the tags of complete flags;
// the second judges each scalar and needs those marks, because a tag alone does not show whether
// its sequence is ever closed.
std::vector<bool> controlsOutsideEmoji(const std::vector<char32_t>& all) {
    // A flag's tags follow the black flag and end with the cancel tag.
    std::vector<bool> inFlag(all.size(), false);
    for (std::size_t at = 0; at < all.size(); ++at) {
        if (all[at] != kBlackFlag) continue;
        std::size_t end = at + 1;
        while (end < all.size() && isTag(all[end])) ++end;
        // Marks nothing unless the run is closed. In 1F3F4 E0067 E007F, end stops at index 2 and
        // indexes 1 and 2 are marked. Without the last scalar, the tag keeps its false and is
        // reported as a control.
        if (end < all.size() && all[end] == kCancelTag)
            for (std::size_t tag = at + 1; tag <= end; ++tag) inFlag[tag] = true;
    }
    std::vector<bool> controls(all.size(), false);
    for (std::size_t at = 0; at < all.size(); ++at) {
        const char32_t c = all[at];
        if (c == 0x200D) {
            std::size_t before = at;
            while (before > 0 && extendsEmoji(all[before - 1])) --before;
            // The index tests stand before the reads they guard, at both ends of the array. In
            // 1F469 1F3FD 200D 1F4BB, before steps back from 2 to 1 over the skin tone, and emoji
            // stand at 0 and 3, so the joiner is not reported. A joiner at the start or end of the
            // text is.
            controls[at] = before == 0 || !isEmoji(all[before - 1]) || at + 1 == all.size() || !isEmoji(all[at + 1]);
        } else if (isTag(c) || c == kCancelTag) {
            controls[at] = !inFlag[at];
        } else {
            controls[at] = isControl(c);
        }
    }
    return controls;
}

bool containsControlCharactersOutsideEmoji(std::string_view text) {
    const auto controls = controlsOutsideEmoji(scalars(text));
    return std::find(controls.begin(), controls.end(), true) != controls.end();
}

namespace {

// ASCII letters map alike in the root locale and in case folding, and no other ASCII
// byte changes: such a text (most model names, tags and keys) needs no round trip
// through UTF-16.
bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// For text that isAscii() has accepted. The shift is signed and bytes outside first to last stay
// as they are: "K" (4B) plus 32 is "k" (6B), and uppercasing uses -32.
std::string asciiMapped(std::string_view text, char first, char last, int shift) {
    std::string result(text);
    for (char& c : result)
        if (c >= first && c <= last) c = static_cast<char>(c + shift);
    return result;
}

}  // namespace

std::string lowercased(std::string_view text) {
    if (isAscii(text)) return asciiMapped(text, 'A', 'Z', 'a' - 'A');
    auto value = toUnicode(text);
    value.toLower(icu::Locale::getRoot());
    return toUtf8(value);
}

std::string uppercased(std::string_view text) {
    if (isAscii(text)) return asciiMapped(text, 'a', 'z', 'A' - 'a');
    auto value = toUnicode(text);
    // Full mapping can change the length: "straße" becomes "STRASSE". Byte offsets into the input
    // do not carry over to the result.
    value.toUpper(icu::Locale::getRoot());
    return toUtf8(value);
}

std::string caseFolded(std::string_view text) {
    if (isAscii(text)) return asciiMapped(text, 'A', 'Z', 'a' - 'A');
    auto value = toUnicode(text);
    // Folding ignores context, unlike lowercasing: a capital sigma at the end of a word lowercases
    // to "ς", while folding turns both forms into "σ". Use the folded text for comparing, not for
    // display.
    value.foldCase();
    return toUtf8(value);
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    auto value = toUnicode(text);
    auto result = normalizer->normalize(value, status);
    // A failure hands back the input bytes unchanged, ill-formed ones included. On success "e" +
    // U+0301, three bytes, becomes "é", two bytes.
    if (U_FAILURE(status)) return std::string(text);
    return toUtf8(result);
}

std::string fromWindows1252(std::string_view bytes) {
    static constexpr char16_t kHigh[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                           0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c >= 0x80 && c < 0xA0) {
            appendScalar(out, kHigh[c - 0x80]);
        } else {
            // Outside 0x80 to 0x9F the byte value is the code point itself: E9 becomes U+00E9,
            // which takes two bytes in UTF-8, so the result can outgrow the reserved size.
            appendScalar(out, c);
        }
    }
    return out;
}

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    // An empty separator would be found at start again and again without moving it, so the loop
    // below would not end. The text is returned as one piece instead.
    if (separator.empty()) {
        out.emplace_back(text);
        return out;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            // n separators give n + 1 pieces: "a,,b" gives "a", "" and "b", and "a," ends with an
            // empty piece because start then equals the size, which substr accepts. An empty text
            // gives one empty piece.
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

std::string xmlEscaped(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // Going byte by byte is enough, because the five characters are ASCII and the bytes of longer
    // UTF-8 sequences are all 0x80 or above. A single pass also keeps the "&" of an inserted
    // entity from being escaped again.
    for (const char c : text) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            case '"':
                result += "&quot;";
                break;
            case '\'':
                result += "&apos;";
                break;
            default:
                result += c;
        }
    }
    return result;
}

// substr shortens the length to what is there, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first: the unsigned subtraction would wrap for a longer suffix, and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, found - start));
        out.append(to);
        // The search goes on behind the match in the input and does not look at inserted text, so
        // it ends even when `to` contains `from`: replacing "a" with "aa" in "aba" gives "aabaa".
        start = found + from.size();
    }
}

std::string caseAndAccentFolded(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    auto value = toUnicode(text);
    if (U_SUCCESS(status)) {
        auto decomposed = nfd->normalize(value, status);
        // If normalisation fails, the text stays as it was: separate marks are still dropped
        // below, but precomposed letters keep their accents.
        if (U_SUCCESS(status)) value = decomposed;
    }
    icu::UnicodeString kept;
    for (int32_t index = 0; index < value.length();) {
        const UChar32 scalar = value.char32At(index);
        // Works because of the decomposition above: "é" U+00E9 has become "e" and U+0301, and just
        // the mark is dropped. Spacing and enclosing marks are kept.
        if (u_charType(scalar) != U_NON_SPACING_MARK) kept.append(scalar);
        // Scalars beyond U+FFFF take two UTF-16 units, so stepping by one would land in the middle
        // of a pair.
        index += U16_LENGTH(scalar);
    }
    kept.foldCase();
    return toUtf8(kept);
}

bool isLetterOrNumber(char32_t scalar) {
    // The masks cover all letter and number categories, so "½" and the Roman numeral "Ⅷ" count as
    // well as decimal digits.
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace tessal::text
