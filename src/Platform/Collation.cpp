/*
 * Orders and searches text by the rules of an interface language. Ordering uses an ICU collator
 * that the constructor builds and copies share, with plain byte order as the fallback. Searching
 * does not touch the collator: it folds both texts to a composed form and compares bytes. For
 * Turkish and Azerbaijani a second fold exists beside the general one, and each search method
 * decides whether either fold may match or the Turkic one alone.
 */
#include "Platform/Collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <vector>

#include "Platform/Locale.h"
#include "Platform/Text.h"

namespace tessal::locale {
namespace {

icu::UnicodeString collationUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Turkish and Azerbaijani pair I with ı and İ with i.
bool isTurkicLanguage(std::string_view language) {
    // "tr", "tr-TR" and "tr_TR" all give "tr"; without a separator the whole string is taken. The
    // comparison is case-sensitive.
    const auto primary = language.substr(0, language.find_first_of("_-"));
    return primary == "tr" || primary == "az";
}

std::string generalSearchFold(std::string_view text) { return text::nfc(text::caseAndAccentFolded(text)); }

// Case only: composed before and after, so that a precomposed and a decomposed accent match.
std::string caseSearchFold(std::string_view text) { return text::nfc(text::caseFolded(text::nfc(text))); }

std::string turkicCaseFold(std::string_view text) {
    auto folded = collationUnicode(text::nfc(text));
    folded.foldCase(U_FOLD_CASE_EXCLUDE_SPECIAL_I);
    std::string utf8;
    folded.toUTF8String(utf8);
    return text::nfc(utf8);
}

// The Turkic case fold runs first, on composed text (so that I with a combining dot is İ),
// before the accents go: stripping the dot of İ first would leave I, which folds to ı.
std::string turkicSearchFold(std::string_view text) {
    auto folded = collationUnicode(text::nfc(text));
    folded.foldCase(U_FOLD_CASE_EXCLUDE_SPECIAL_I);
    std::string utf8;
    folded.toUTF8String(utf8);
    return generalSearchFold(utf8);
}

}  // namespace

struct Collation::State {
    std::unique_ptr<icu::Collator> collator;
};

Collation::Collation(std::string_view language, Strength strength)
    : language_(interfaceLocaleId(language)), turkic_(isTurkicLanguage(language_)) {
    auto state = std::make_shared<State>();
    UErrorCode status = U_ZERO_ERROR;
    state->collator.reset(icu::Collator::createInstance(icu::Locale(language_.c_str()), status));
    // ICU's fallback warnings do not count as failures, so a language without rules of its own
    // still gets a collator. After a real failure the pointer stays null, and compare and sortKey
    // both test it, so they fall back to the same byte order.
    if (U_FAILURE(status)) {
        state->collator.reset();
    } else if (state->collator) {
        state->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        if (strength == Strength::secondary) state->collator->setStrength(icu::Collator::SECONDARY);
    }
    state_ = std::move(state);
}

int Collation::compare(std::string_view a, std::string_view b) const {
    if (state_->collator) {
        UErrorCode status = U_ZERO_ERROR;
        const auto result =
            state_->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                          icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    }
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string Collation::sortKey(std::string_view text) const {
    if (!state_->collator) return std::string(text);
    const auto unicode = collationUnicode(text);
    std::vector<uint8_t> key(64);
    // ICU returns the length the whole key needs, even when the buffer is too small. A result of
    // 90 exceeds the 64 bytes, so the buffer grows to 90 and a second call writes the full key.
    int32_t length = state_->collator->getSortKey(unicode, key.data(), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = state_->collator->getSortKey(unicode, key.data(), length);
    }
    // The key ends with a zero byte that orders nothing.
    if (length > 0 && key[static_cast<std::size_t>(length - 1)] == 0) --length;
    // std::string compares its characters as unsigned bytes, so key bytes above 0x7F sort after
    // the lower ones, as the collator intends.
    return std::string(reinterpret_cast<const char*>(key.data()), static_cast<std::size_t>(length));
}

bool Collation::contains(std::string_view haystack, std::string_view needle) const {
    if (needle.empty()) return true;
    if (generalSearchFold(haystack).find(generalSearchFold(needle)) != std::string::npos) return true;
    // The Turkic folds are computed just when the general search has missed, so a match by either
    // rule is enough.
    return turkic_ && turkicSearchFold(haystack).find(turkicSearchFold(needle)) != std::string::npos;
}

bool Collation::containsIgnoringCase(std::string_view haystack, std::string_view needle) const {
    if (needle.empty()) return true;
    return containsIgnoringCase(caseFolded(haystack), caseFolded(needle));
}

Collation::CaseFolded Collation::caseFolded(std::string_view text) const {
    return {caseSearchFold(text), turkic_ ? turkicCaseFold(text) : std::string()};
}

// Both arguments must be folded by a Collation of the same kind, Turkic or not. In a Turkic
// search, a needle folded elsewhere has an empty Turkic form, which is found in every text.
bool Collation::containsIgnoringCase(const CaseFolded& haystack, const CaseFolded& needle) const {
    if (needle.folded.empty()) return true;
    if (haystack.folded.find(needle.folded) != std::string::npos) return true;
    return turkic_ && haystack.turkic.find(needle.turkic) != std::string::npos;
}

bool Collation::startsWithIgnoringCase(const CaseFolded& text, const CaseFolded& prefix) const {
    // One fold decides here, unlike in the searches: in Turkish "Isv" folds to "ısv", so the
    // prefix "isv" does not match it.
    return turkic_ ? std::string_view(text.turkic).starts_with(prefix.turkic)
                   : std::string_view(text.folded).starts_with(prefix.folded);
}

}  // namespace tessal::locale
