#pragma once

// The sidebar's search rule: a text matches when it contains the query with letter case
// ignored and accents kept, in the interface language (Turkish pairs I with ı and İ
// with i), as a secondary-strength collation search would find it. Each text is folded
// once and kept by text, so that a keystroke folds only what it has not seen.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessal {

// Simple case folding (Turkish I and İ under "tr"), then NFC.
std::string sidebarSearchFold(std::string_view text, bool turkish);
// Whether folded `haystack` holds folded `needle` at character boundaries (a match may
// not end before a combining mark that belongs to its last letter).
bool sidebarFoldedContains(std::string_view haystack, std::string_view needle);

class TessalSidebarSearch {
public:
    // `language`: "en", "tr", "uk"; `query`: trimmed, empty for no search.
    void reset(std::string_view language, std::string_view query);
    bool isActive() const { return !foldedQuery_.empty(); }
    bool matches(std::string_view text);

private:
    const std::string& folded(std::string_view text);

    bool turkish_ = false;
    std::string language_;
    std::string foldedQuery_;
    // Looked up by view, so that a lookup makes no copy of the text.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> cache_;
};

}  // namespace tessal
