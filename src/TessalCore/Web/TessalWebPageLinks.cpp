/*
 * Filters a page's links through a TessalWebsiteScope built from the page's own address,
 * collecting canonical forms until the list is full.
 */
#include "TessalCore/Web/TessalWebPageLinks.h"

#include <unordered_set>

#include "Platform/Task.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal::TessalWebPageLinks {

std::vector<std::string> sameSite(const std::vector<std::string>& links, std::string_view pageURL) {
    task::checkCancellation();
    if (pageURL.size() > maximumURLBytes) return {};
    TessalWebsiteScope scope(pageURL);
    // The page's own canonical address starts out as taken, so a link back to it that differs only
    // in its fragment is dropped as a duplicate.
    std::unordered_set<std::string> taken{scope.seedURL()};
    std::vector<std::string> result;
    for (const std::string& link : links) {
        task::checkCancellation();
        if (link.size() > maximumURLBytes) continue;
        auto canonical = scope.canonicalPageURL(link);
        if (!canonical || !taken.insert(*canonical).second) continue;
        result.push_back(std::move(*canonical));
        if (result.size() == maximumCount) break;
    }
    return result;
}

}  // namespace tessal::TessalWebPageLinks
