#pragma once

// The one search rule of the application's lists (the sidebar, the settings): a text
// matches when it holds the query with letter case and compatibility forms ignored
// ("ﬁle", "ｆｉｌｅ" and "file" alike, "x²" and "x2", "Ⅳ" and "iv"), in the interface
// language: Turkish pairs I with ı and İ with i, other languages I with i. Texts are
// folded once (`searchFold`) and compared folded (`foldedContains`).

#include <string>
#include <string_view>

namespace tessal {

enum class TessalSearchAccents {
    significant,  // "cafe" does not find "Café" (the sidebar)
    ignored,      // it does (the settings)
};

// Whether `language` ("en", "tr", "uk", "tr-TR"...) folds with the Turkish i rule.
bool searchFoldIsTurkish(std::string_view language);

// NFC; Turkish I and İ mapped; compatibility decomposition; marks dropped when accents
// are ignored; simple case folding ("ß" stays itself, as for a secondary-strength
// collator, "ẞ" folds to it); recomposed (NFKC).
std::string searchFold(std::string_view text, bool turkish, TessalSearchAccents accents);

// Whether folded `haystack` holds folded `needle` at character boundaries (a match may
// neither start nor end among the combining marks of a letter).
bool foldedContains(std::string_view haystack, std::string_view needle);

// Whether every folded text that holds `query` also holds `previous`: `query` begins with
// `previous` and does not go on with a combining mark (which would end `previous` among
// a letter's marks).
bool foldedNarrows(std::string_view query, std::string_view previous);

}  // namespace tessal
