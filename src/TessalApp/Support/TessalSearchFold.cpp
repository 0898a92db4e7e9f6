#include "TessalApp/Support/TessalSearchFold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tessal {
namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

using Instance = const icu::Normalizer2* (*)(UErrorCode&);

icu::UnicodeString normalized(const icu::UnicodeString& text, Instance instance) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = instance(status);
    if (U_FAILURE(status)) return text;
    auto result = normalizer->normalize(text, status);
    return U_FAILURE(status) ? text : result;
}

bool isMark(UChar32 scalar) {
    const auto category = u_charType(scalar);
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

// Whether the character at `offset` is a mark; no ASCII character is one, which spares
// the lookup for most texts a search meets.
bool markAt(std::string_view text, std::size_t offset) {
    if (static_cast<unsigned char>(text[offset]) < 0x80) return false;
    auto at = static_cast<int32_t>(offset);
    UChar32 scalar = 0;
    U8_NEXT(text.data(), at, static_cast<int32_t>(text.size()), scalar);
    return scalar >= 0 && isMark(scalar);
}

// The whole rule, through ICU, for a piece of text that may hold any character.
void appendFoldedByICU(std::string& result, std::string_view text, bool turkish, TessalSearchAccents accents) {
    icu::UnicodeString source = normalized(unicode(text), icu::Normalizer2::getNFCInstance);
    if (turkish) {
        // Before decomposition, which would part İ into I and a dot.
        source.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x0130)), icu::UnicodeString(u'i'));
        source.findAndReplace(icu::UnicodeString(u'I'), icu::UnicodeString(static_cast<UChar32>(0x0131)));
    }
    source = normalized(source, icu::Normalizer2::getNFKDInstance);
    icu::UnicodeString folded;
    const auto options = turkish ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 scalar = source.char32At(i);
        i += U16_LENGTH(scalar);
        if (accents == TessalSearchAccents::ignored && u_charType(scalar) == U_NON_SPACING_MARK) continue;
        folded.append(u_foldCase(scalar, options));
    }
    normalized(folded, icu::Normalizer2::getNFKCInstance).toUTF8String(result);
}

bool isASCII(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

// An ASCII character that another ASCII character (or the end) follows: no normalization
// joins it to a neighbour, so it folds alone.
bool foldsAlone(std::string_view text, std::size_t at) {
    return isASCII(text[at]) && (at + 1 == text.size() || isASCII(text[at + 1]));
}

}  // namespace

bool searchFoldIsTurkish(std::string_view language) { return language.substr(0, 2) == "tr"; }

// The ASCII stretches, most of most titles, fold without ICU: to the small letter, or for
// Turkish I to ı; the rest, with the ASCII letter before it that a mark may join, go
// through ICU. Each stretch starts at a character that no normalization joins to the one
// before it, so the pieces fold as the whole text would.
std::string searchFold(std::string_view text, bool turkish, TessalSearchAccents accents) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (foldsAlone(text, at)) {
            const char byte = text[at++];
            if (turkish && byte == 'I')
                result += "\u0131";
            else
                result += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
            continue;
        }
        std::size_t end = at + 1;
        while (end < text.size() && !foldsAlone(text, end)) ++end;
        appendFoldedByICU(result, text.substr(at, end - at), turkish, accents);
        at = end;
    }
    return result;
}

bool foldedContains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
        // A match that starts or ends among a letter's marks does not count.
        if (at > 0 && markAt(haystack, at)) continue;
        const auto end = at + needle.size();
        if (end < haystack.size() && markAt(haystack, end)) continue;
        return true;
    }
    return false;
}

bool foldedNarrows(std::string_view query, std::string_view previous) {
    if (!query.starts_with(previous)) return false;
    if (query.size() == previous.size()) return true;
    int32_t offset = static_cast<int32_t>(previous.size());
    UChar32 next = 0;
    U8_NEXT(query.data(), offset, static_cast<int32_t>(query.size()), next);
    return next >= 0 && !isMark(next);
}

}  // namespace tessal
