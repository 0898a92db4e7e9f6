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
