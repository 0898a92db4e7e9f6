/*
 * Walks a site from two lists, a queue that grows with the links of each page read and a fixed
 * sitemap list. Each round takes the next unvisited address, reads it through the callback, and
 * files it as a page or as unreadable. Addresses are compared in the scope's canonical form, so
 * the visited set catches repeats from either list. What is left over when the budget ends decides
 * reachedPageLimit.
 */
#include "TessalCore/Web/TessalWebsiteCrawler.h"

#include <optional>
#include <unordered_set>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "Platform/Text.h"

namespace tessal::TessalWebsiteCrawler {

TessalWebsiteCrawl crawl(const TessalWebsiteScope& scope, const std::vector<std::string>& sitemap,
                         const std::function<TessalWebPage(const std::string& url)>& readPage) {
    // Seed and root may be the same address, and the lists may hold duplicates; the visited check
    // in the loop skips repeats.
    std::vector<std::string> queue{scope.seedURL(), scope.rootURL()};
    std::size_t queueFront = 0;
    std::vector<std::string> sitemapList;
    for (const std::string& url : sitemap) {
        if (auto canonical = scope.canonicalPageURL(url)) sitemapList.push_back(std::move(*canonical));
    }
    std::size_t sitemapPosition = 0;
    std::unordered_set<std::string> visited;
    std::unordered_set<std::string> readFinalURLs;
    std::vector<TessalWebPage> pages;
    std::vector<std::string> unreadable;
    std::size_t reads = 0;
    task::checkCancellation();

    auto next = [&]() -> std::optional<std::string> {
        // Even read counts try the queue first and odd ones the sitemap: seed, first sitemap
        // entry, root, second sitemap entry. Skipped addresses do not change the count, so the
        // same list stays first until a read happens.
        bool fromQueueFirst = reads % 2 == 0;
        auto fromQueue = [&]() -> std::optional<std::string> {
            if (queueFront < queue.size()) return queue[queueFront++];
            return std::nullopt;
        };
        auto fromSitemap = [&]() -> std::optional<std::string> {
            if (sitemapPosition < sitemapList.size()) return sitemapList[sitemapPosition++];
            return std::nullopt;
        };
        auto first = fromQueueFirst ? fromQueue() : fromSitemap();
        // When the preferred list is used up the other one supplies the address; an empty result
        // means both are exhausted.
        return first ? first : (fromQueueFirst ? fromSitemap() : fromQueue());
    };

    while (reads < maximumPages) {
        std::optional<std::string> address;
        while ((address = next()) && visited.count(*address)) task::checkCancellation();
        if (!address) break;

        visited.insert(*address);
        std::optional<TessalWebPage> page;
        try {
            page = readPage(*address);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // A failure that coincides with cancellation stops the crawl and is not recorded as an
            // unreadable address.
            task::checkCancellation();
            unreadable.push_back(*address);
        }
        if (page) {
            task::checkCancellation();
            // The page may report another address than the one requested. One outside the scope,
            // or a page without text, counts as unreadable.
            auto finalURL = scope.canonicalPageURL(page->source.url);
            if (!finalURL || text::isWhitespaceOrEmpty(page->text)) {
                unreadable.push_back(*address);
            } else {
                // Marking the final address as visited keeps it from being read again under its
                // own name.
                visited.insert(*finalURL);
                // A second page with the same final address is dropped along with its links, yet
                // it still uses up a read.
                if (readFinalURLs.insert(*finalURL).second) {
                    for (const std::string& link : page->links) {
                        if (auto canonical = scope.canonicalPageURL(link)) queue.push_back(std::move(*canonical));
                    }
                    pages.push_back(std::move(*page));
                }
            }
        }
        ++reads;
        if (reads == maximumPages) break;
        task::checkCancellation();
    }

    TessalWebsiteCrawl result;
    // Only unvisited leftovers count; a remainder made up of addresses already visited does not
    // set the flag.
    for (std::size_t index = queueFront; index < queue.size() && !result.reachedPageLimit; ++index) {
        result.reachedPageLimit = !visited.count(queue[index]);
    }
    for (std::size_t index = sitemapPosition; index < sitemapList.size() && !result.reachedPageLimit; ++index) {
        result.reachedPageLimit = !visited.count(sitemapList[index]);
    }
    for (std::string& url : unreadable) {
        // If /a failed but a later read of /b reported /a as its final address, /a has been
        // covered and is left out.
        if (!readFinalURLs.count(url)) result.unreadableURLs.push_back(std::move(url));
    }
    result.pages = std::move(pages);
    return result;
}

}  // namespace tessal::TessalWebsiteCrawler
