/*
 * Decides whether a sidebar text contains the query, ignoring case but not accents. The reset call
 * folds the query and picks the case rules; matches then folds each text through a cache and
 * searches the result as UTF-8 bytes. Query and cached texts must share the same rules, so a
 * switch to or from Turkish empties the cache.
 */
#include "TessalApp/Projects/TessalSidebarSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tessal {
namespace {

constexpr std::size_t kMaximumCachedTexts = 50000;

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Gives equal letters one form: "e" followed by U+0301 becomes the single "é". If ICU reports a
// failure, the text is passed on unchanged.
icu::UnicodeString composed(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    auto result = normalizer->normalize(text, status);
    return U_FAILURE(status) ? text : result;
}

bool isMark(UChar32 scalar) {
    const auto category = u_charType(scalar);
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

}  // namespace

std::string sidebarSearchFold(std::string_view text, bool turkish) {
    // Simple (one-to-one) folding: "ß" stays itself, as it does for a collator at
    // secondary strength, while "ẞ" folds to it.
    const auto source = composed(unicode(text));
    icu::UnicodeString folded;
    // By default "I" folds to "i"; with the Turkish option it folds to the dotless "ı", and "İ"
    // folds to "i".
    const auto options = turkish ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 scalar = source.char32At(i);
        folded.append(u_foldCase(scalar, options));
        i += U16_LENGTH(scalar);
    }
    std::string result;
    // Folding can make a new composition possible: "J" with U+030C has no single form, but "j"
    // with U+030C has one, "ǰ".
    composed(folded).toUTF8String(result);
    return result;
}

bool sidebarFoldedContains(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return true;
    for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) {
        if (at > 0) {
            // A match that starts among a letter's marks does not count.
            int32_t offset = static_cast<int32_t>(at);
            UChar32 first = 0;
            U8_NEXT(haystack.data(), offset, static_cast<int32_t>(haystack.size()), first);
            if (first >= 0 && isMark(first)) continue;
        }
        // A match must not end inside a letter either: in "x" plus U+0301 the needle "x" is found
        // at 0, but a mark follows, so the search goes on.
        const auto end = at + needle.size();
        if (end < haystack.size()) {
            int32_t offset = static_cast<int32_t>(end);
            UChar32 next = 0;
            U8_NEXT(haystack.data(), offset, static_cast<int32_t>(haystack.size()), next);
            if (next >= 0 && isMark(next)) continue;
        }
        return true;
    }
    return false;
}

void TessalSidebarSearch::reset(std::string_view language, std::string_view query) {
    const bool turkish = language.substr(0, 2) == "tr";
    if (turkish != turkish_) cache_.clear();
    turkish_ = turkish;
    language_ = std::string(language);
    foldedQuery_ = query.empty() ? std::string() : sidebarSearchFold(query, turkish_);
}

// The reference points into the cache and holds only until the cache is next emptied, which a
// later call does when the limit is reached.
const std::string& TessalSidebarSearch::folded(std::string_view text) {
    if (const auto found = cache_.find(text); found != cache_.end()) return found->second;
    if (cache_.size() >= kMaximumCachedTexts) cache_.clear();
    return cache_.emplace(std::string(text), sidebarSearchFold(text, turkish_)).first->second;
}

bool TessalSidebarSearch::matches(std::string_view text) {
    if (foldedQuery_.empty()) return false;
    return sidebarFoldedContains(folded(text), foldedQuery_);
}

}  // namespace tessal
