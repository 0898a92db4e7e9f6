#pragma once

// Reads a bounded sample of one website for a site-wide analysis: the seed, the root,
// the sitemap's pages and the links found on pages read, alternating between the
// sitemap and the link queue, at most 20 page reads.

#include <functional>
#include <string>
#include <vector>

#include "TessalCore/Web/TessalWebPage.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal {

struct TessalWebsiteCrawl {
    std::vector<TessalWebPage> pages;         // in read order, one per final address
    std::vector<std::string> unreadableURLs;  // in the order they failed
    bool reachedPageLimit = false;            // the budget ran out with addresses pending
};

namespace TessalWebsiteCrawler {

inline constexpr std::size_t maximumPages = 20;

// `readPage` reads one address on the calling thread; a CancellationError from it stops
// the crawl, any other error marks that address unreadable. Throws only CancellationError.
TessalWebsiteCrawl crawl(const TessalWebsiteScope& scope, const std::vector<std::string>& sitemap,
                         const std::function<TessalWebPage(const std::string& url)>& readPage);

}  // namespace TessalWebsiteCrawler
}  // namespace tessal
