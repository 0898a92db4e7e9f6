#pragma once

// The sidebar's search (TessalSearchFold's one rule, accents significant): each text is
// folded once and kept by text, so that a keystroke folds only what it has not seen.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessal {

class TessalSidebarSearch {
public:
    // `language`: "en", "tr", "uk"; `query`: trimmed, empty for no search.
    void reset(std::string_view language, std::string_view query);
    bool isActive() const { return !foldedQuery_.empty(); }
    bool isTurkish() const { return turkish_; }
    bool matches(std::string_view text);

    // For callers that keep texts folded: the text folded (by the rule of the last reset),
    // and whether a folded text holds the query.
    const std::string& folded(std::string_view text);
    bool matchesFolded(std::string_view folded) const;
    const std::string& foldedQuery() const { return foldedQuery_; }
    // Whether every text that holds the query holds the folded `previous` query too (the
    // query adds to its end), so that what missed `previous` need not be asked again.
    bool narrows(std::string_view previous) const;

private:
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
