/*
 * Folds the query once per reset and compares it with folded texts, which are cached under their
 * original spelling. reset comes first, since it sets both the query and the folding rule that the
 * cached texts depend on.
 */
#include "TessalApp/Sidebar/TessalSidebarSearch.h"

#include "TessalApp/Support/TessalSearchFold.h"

namespace tessal {

namespace {

constexpr std::size_t kMaximumCachedTexts = 50000;

std::string sidebarFold(std::string_view text, bool turkish) {
    return searchFold(text, turkish, TessalSearchAccents::significant);
}

}  // namespace

void TessalSidebarSearch::reset(std::string_view language, std::string_view query) {
    const bool turkish = searchFoldIsTurkish(language);
    // Cached texts depend only on the Turkish rule, so going from "en" to "uk" keeps them.
    if (turkish != turkish_) cache_.clear();
    turkish_ = turkish;
    language_ = std::string(language);
    foldedQuery_ = query.empty() ? std::string() : sidebarFold(query, turkish_);
}

const std::string& TessalSidebarSearch::folded(std::string_view text) {
    // The reference points into the cache and lasts until the cache is cleared, by a reset or by
    // the limit below.
    if (const auto found = cache_.find(text); found != cache_.end()) return found->second;
    if (cache_.size() >= kMaximumCachedTexts) cache_.clear();
    return cache_.emplace(std::string(text), sidebarFold(text, turkish_)).first->second;
}

bool TessalSidebarSearch::matches(std::string_view text) {
    // Nothing is folded while no search runs.
    return isActive() && matchesFolded(folded(text));
}

bool TessalSidebarSearch::matchesFolded(std::string_view folded) const {
    return !foldedQuery_.empty() && foldedContains(folded, foldedQuery_);
}

bool TessalSidebarSearch::narrows(std::string_view previous) const {
    return !previous.empty() && foldedNarrows(foldedQuery_, previous);
}

}  // namespace tessal
