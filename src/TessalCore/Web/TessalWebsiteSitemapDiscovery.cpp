/*
 * Collects page addresses by working through a growing queue of sitemap addresses. The queue
 * starts with what robots.txt declares plus the conventional location; each entry is fetched,
 * decompressed if needed and parsed. An index adds its locations to the end of the queue, a URL
 * set adds them to the result. A web error or unusable document costs only that entry, while
 * cancellation is checked around the fetches and ends the whole search.
 */
#include "TessalCore/Web/TessalWebsiteSitemapDiscovery.h"

#include <unordered_set>

#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebsiteSitemapCompression.h"
#include "TessalCore/Web/TessalWebsiteSitemapLimits.h"
#include "TessalCore/Web/TessalWebsiteSitemapParser.h"

namespace tessal {
namespace {

namespace Limits = TessalWebsiteSitemapLimits;

// Lines split at every line break (CR LF counting as one), empty ones dropped.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    // The returned views point into the text, which must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    auto take = [&](std::size_t end) {
        if (end > start) lines.push_back(text.substr(start, end - start));
    };
    for (std::size_t index = 0; index < text.size();) {
        char c = text[index];
        std::size_t breakLength = 0;
        if (c == '\n' || c == '\v' || c == '\f') {
            breakLength = 1;
        } else if (c == '\r') {
            // Taking CR LF as one break of two bytes keeps the LF from being looked at again.
            breakLength = index + 1 < text.size() && text[index + 1] == '\n' ? 2 : 1;
        } else if (text.substr(index, 2) == "\xC2\x85") {
            // U+0085 takes two bytes in UTF-8; the line and paragraph separators below take three.
            breakLength = 2;
        } else if (text.substr(index, 3) == "\xE2\x80\xA8" || text.substr(index, 3) == "\xE2\x80\xA9") {
            breakLength = 3;
        }
        if (breakLength == 0) {
            ++index;
            continue;
        }
        take(index);
        index += breakLength;
        start = index;
    }
    // The last line may end without a break, so the rest is taken here.
    take(text.size());
    return lines;
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// Turns a web error, an oversized body or an answer under another address into nullopt. Other
// exceptions pass through.
std::optional<std::string> TessalWebsiteSitemapDiscovery::fetchMetadata(const std::string& url) const {
    task::checkCancellation();
    TessalWebResponse response;
    try {
        response = transport_.fetch(url);
    } catch (const TessalWebError&) {
        // Checked again here so that a fetch that failed while the task was being cancelled ends
        // the search instead of counting as a site failure.
        task::checkCancellation();
        return std::nullopt;
    }
    task::checkCancellation();
    if (response.url != url || response.body.size() > Limits::maximumResponseBytes) return std::nullopt;
    return std::move(response.body);
}

std::vector<std::string> TessalWebsiteSitemapDiscovery::declaredSitemapURLs(const TessalWebsiteScope& scope) const {
    std::string robotsURL = scope.rootURL() + "robots.txt";
    auto body = fetchMetadata(robotsURL);
    if (!body || !text::isValidUtf8(*body)) return {};
    std::vector<std::string> declared;
    std::unordered_set<std::string> taken;
    for (std::string_view line : nonEmptyLines(*body)) {
        // A '#' starts a comment. Without one, find gives npos and the line stays whole.
        line = line.substr(0, line.find('#'));
        // Leading colons are skipped, so "::Sitemap: /a.xml" still has the key "Sitemap".
        std::size_t keyStart = line.find_first_not_of(':');
        if (keyStart == std::string_view::npos) continue;
        std::size_t colon = line.find(':', keyStart);
        if (colon == std::string_view::npos || colon + 1 >= line.size()) continue;
        std::string key = text::lowercased(trimmedSpacesAndTabs(line.substr(keyStart, colon - keyStart)));
        if (key != "sitemap") continue;
        auto url = scope.canonicalPageURL(line.substr(colon + 1), robotsURL);
        if (!url || !taken.insert(*url).second) continue;
        declared.push_back(std::move(*url));
        // Four declared sitemaps leave one of the five document slots for the conventional
        // address.
        if (declared.size() == Limits::maximumDeclaredSitemaps) break;
    }
    return declared;
}

std::vector<std::string> TessalWebsiteSitemapDiscovery::pageURLs(const TessalWebsiteScope& scope) const {
    std::vector<std::string> candidates = declaredSitemapURLs(scope);
    std::unordered_set<std::string> knownSitemaps(candidates.begin(), candidates.end());
    std::string conventional = scope.rootURL() + "sitemap.xml";
    // Added last, and only if robots.txt has not already named it.
    if (knownSitemaps.insert(conventional).second) candidates.push_back(conventional);

    std::vector<std::string> pages;
    std::unordered_set<std::string> knownPages;
    // Runs by index because the loop body appends to the vector. Locations found in an index are
    // visited after those already waiting.
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        // A copy, as a reference into the vector would not survive a push_back that reallocates
        // it.
        const std::string candidate = candidates[position];
        task::checkCancellation();
        TessalWebResponse response;
        try {
            response = transport_.fetch(candidate);
        } catch (const TessalWebError&) {
            task::checkCancellation();
            continue;
        }
        task::checkCancellation();
        if (response.url != candidate || response.body.size() > Limits::maximumResponseBytes) continue;
        // The same limit holds twice: for the bytes received and for the inflated document.
        auto decoded = TessalWebsiteSitemapCompression::decodeIfNeeded(response.body, Limits::maximumResponseBytes);
        if (!decoded) continue;
        auto document = TessalWebsiteSitemapParser::parse(*decoded, scope, candidate);
        if (!document) continue;
        task::checkCancellation();
        if (document->isIndex) {
            for (const std::string& location : document->locations) {
                if (knownSitemaps.count(location)) continue;
                // With three sitemaps queued, an index can add two more. A skipped or failed entry
                // keeps its slot.
                if (candidates.size() >= Limits::maximumSitemapDocuments) break;
                knownSitemaps.insert(location);
                candidates.push_back(location);
            }
        } else {
            for (const std::string& location : document->locations) {
                // The parser removes duplicates within one document; this set does so across
                // documents.
                if (!knownPages.insert(location).second) continue;
                pages.push_back(location);
                // Returning here also spares the requests for sitemaps still queued.
                if (pages.size() == Limits::maximumPageURLs) return pages;
            }
        }
    }
    task::checkCancellation();
    return pages;
}

}  // namespace tessal
