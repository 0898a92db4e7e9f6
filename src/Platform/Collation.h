#pragma once

// Ordering and searching texts the way the interface language does, for what the user
// sees sorted or filtered (titles, names, search fields). For an order or a match that
// must not depend on the language (stored records, file lists, tool catalogues) use
// text::compareNumeric and text::containsIgnoringCaseAndAccents in Text.h.

#include <memory>
#include <string>
#include <string_view>

namespace tessal::locale {

// One language's collator (ICU). Copies share it; every member may be called from any
// thread.
class Collation {
public:
    // How finely texts differ: `tertiary` also tells case apart; `secondary` stops at
    // accents, so names that differ only in case compare equal (a stable sort then
    // keeps their given order).
    enum class Strength { tertiary, secondary };

    // `language`: "en", "tr", "uk" (English when empty).
    explicit Collation(std::string_view language, Strength strength = Strength::tertiary);

    const std::string& language() const { return language_; }

    // <0, 0 or >0 in the language's alphabetical order: letters first, then accents, then
    // case as the last tie-breaker; digits by numeric value ("Chat 2" before "Chat 10").
    // Falls back to byte order only when ICU has no collator.
    int compare(std::string_view a, std::string_view b) const;
    // Bytes that order as `compare` does under std::string's operator<, for sorting many
    // texts once or keeping a sorted index.
    std::string sortKey(std::string_view text) const;

    // Whether `haystack` contains `needle` when case and diacritics are ignored, as a search
    // field matches ("cafe" finds "Café", "CAY" finds "çay"). In Turkish, I pairs with ı and
    // İ with i ("ısparta" finds "ISPARTA", "istanbul" finds "İSTANBUL"); because Turkish
    // users also search English text, I still matches i as it does in English. An empty
    // needle is found everywhere.
    bool contains(std::string_view haystack, std::string_view needle) const;
    // As `contains`, but accents count ("cafe" does not find "Café"): the secondary
    // strength of a file filter. Case is still ignored, Turkic pairs included.
    bool containsIgnoringCase(std::string_view haystack, std::string_view needle) const;
    // A text folded once for `containsIgnoringCase`, for a list that is searched again at
    // every keystroke: each entry is folded once, then only the query.
    struct CaseFolded {
        std::string folded;
        // The Turkic fold; empty outside Turkish.
        std::string turkic;
    };
    CaseFolded caseFolded(std::string_view text) const;
    bool containsIgnoringCase(const CaseFolded& haystack, const CaseFolded& needle) const;
    // Whether `text` starts with `prefix`, case ignored by the language's own rules alone, as
    // a list's type-ahead matches its rows: in Turkish I pairs only with ı and İ only with i
    // ("isv" finds "İsveççe", not "Isv…"), elsewhere as in English.
    bool startsWithIgnoringCase(const CaseFolded& text, const CaseFolded& prefix) const;

private:
    struct State;
    std::string language_;
    bool turkic_ = false;
    std::shared_ptr<const State> state_;
};

}  // namespace tessal::locale
