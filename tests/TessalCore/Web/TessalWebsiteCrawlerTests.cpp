/*
 * Checks the order, limits and bookkeeping of the website crawler with a site held in memory. A
 * test fills FakeSite with pages and redirects, and crawl() passes the crawler a reader that looks
 * addresses up there and records them. The expected lists of reads fix the exact order in which
 * the seed, the root page, links and sitemap entries are taken. The resulting pages and unreadable
 * addresses show how a read was judged.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Platform/Task.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebsiteCrawler.h"

namespace tessal {
namespace {

const std::string site = "https://example.com";

std::string at(const std::string& path) { return site + path; }

// An in-memory website: pages by address, with their links; redirects name the final
// address; anything else fails to read.
struct FakeSite {
    struct Entry {
        std::string finalURL;
        std::string text = "text";
        std::vector<std::string> links;
    };
    std::map<std::string, Entry> pages;
    std::vector<std::string> reads;

    void page(const std::string& path, std::vector<std::string> links, std::string text = "text") {
        pages[at(path)] = {at(path), std::move(text), std::move(links)};
    }
    // Leaves the default text in place, so the target counts as readable, and gives it no links.
    void redirect(const std::string& path, const std::string& finalURL) { pages[at(path)] = {finalURL}; }

    TessalWebPage operator()(const std::string& url) {
        // Recorded before the lookup, so failed reads are counted as well.
        reads.push_back(url);
        auto found = pages.find(url);
        if (found == pages.end()) throw TessalWebError(TessalWebError::Kind::unavailable);
        TessalWebPage result;
        result.source = {"title", found->second.finalURL, ""};
        result.text = found->second.text;
        result.links = found->second.links;
        return result;
    }

    TessalWebsiteCrawl crawl(const std::string& seed, const std::vector<std::string>& sitemap) {
        // The lambda refers to this object instead of passing it as the reader, because a copied
        // reader would record its reads in the copy.
        return TessalWebsiteCrawler::crawl(TessalWebsiteScope(seed), sitemap,
                                           [this](const std::string& url) { return (*this)(url); });
    }
};

std::vector<std::string> urlsOf(const TessalWebsiteCrawl& crawl) {
    std::vector<std::string> urls;
    for (const auto& page : crawl.pages) urls.push_back(page.source.url);
    return urls;
}

TEST(TessalWebsiteCrawlerTest, WithoutSitemapReadsBreadthFirstFromTheSeed) {
    FakeSite fake;
    fake.page("/docs", {at("/a"), at("/b")});
    fake.page("/", {at("/c"), at("/docs")});
    fake.page("/a", {});
    fake.page("/b", {});
    fake.page("/c", {});
    auto crawl = fake.crawl(at("/docs"), {});
    // The root page is queued right behind the seed, ahead of the seed's own links. The link from
    // the root back to "/docs" causes no second read.
    EXPECT_EQ(fake.reads, (std::vector<std::string>{at("/docs"), at("/"), at("/a"), at("/b"), at("/c")}));
    EXPECT_EQ(crawl.pages.size(), 5u);
    EXPECT_TRUE(crawl.unreadableURLs.empty());
    EXPECT_FALSE(crawl.reachedPageLimit);
}

TEST(TessalWebsiteCrawlerTest, RootSeedCostsOneRead) {
    FakeSite fake;
    fake.page("/", {});
    auto crawl = fake.crawl(at("/"), {});
    EXPECT_EQ(fake.reads, (std::vector<std::string>{at("/")}));
    EXPECT_EQ(crawl.pages.size(), 1u);
}

TEST(TessalWebsiteCrawlerTest, AlternatesBetweenQueueAndSitemap) {
    FakeSite fake;
    fake.page("/docs", {at("/linked")});
    fake.page("/", {});
    fake.page("/s1", {});
    fake.page("/s2", {});
    fake.page("/linked", {});
    auto crawl = fake.crawl(at("/docs"), {at("/s1"), "https://other.example.org/x", at("/s1"), at("/docs"), at("/s2")});
    // After the seed the turns go sitemap, queue, sitemap, queue. The foreign entry, the repeated
    // "/s1" and the seed's own address are passed over without costing a turn, so "/s2" comes
    // directly after the root.
    EXPECT_EQ(fake.reads, (std::vector<std::string>{at("/docs"), at("/s1"), at("/"), at("/s2"), at("/linked")}));
    EXPECT_EQ(crawl.pages.size(), 5u);
    EXPECT_FALSE(crawl.reachedPageLimit);
}

TEST(TessalWebsiteCrawlerTest, ForeignSitemapEntriesAreDroppedBeforeTheFirstRead) {
    FakeSite fake;
    fake.page("/", {});
    // The second entry has the right host but the wrong scheme, which is enough to put it outside
    // the site.
    fake.crawl(at("/"), {"https://other.example.org/a", "http://example.com/b"});
    EXPECT_EQ(fake.reads, (std::vector<std::string>{at("/")}));
}

TEST(TessalWebsiteCrawlerTest, RedirectsEmptyPagesAndFailures) {
    FakeSite fake;
    fake.page("/docs", {at("/moved"), at("/empty"), at("/missing"), at("/away")});
    fake.page("/", {});
    fake.redirect("/moved", at("/docs"));
    fake.page("/empty", {at("/never")}, " \n ");
    fake.redirect("/away", "https://other.example.org/");
    auto crawl = fake.crawl(at("/docs"), {});
    // "/moved" ends on a page that was already read, so it is neither a second page nor
    // unreadable. Blank text, a failed read and a redirect off the site all count as unreadable,
    // and the links of a blank page are not followed.
    EXPECT_EQ(urlsOf(crawl), (std::vector<std::string>{at("/docs"), at("/")}));
    EXPECT_EQ(crawl.unreadableURLs, (std::vector<std::string>{at("/empty"), at("/missing"), at("/away")}));
    EXPECT_EQ(std::count(fake.reads.begin(), fake.reads.end(), at("/never")), 0);
}

TEST(TessalWebsiteCrawlerTest, AFailedAddressThatLaterProvesFinalIsNotUnreadable) {
    FakeSite fake;
    fake.page("/docs", {at("/late"), at("/alias")});
    fake.page("/", {});
    fake.redirect("/alias", at("/late"));
    // "/late" itself fails, but "/alias" ends on it.
    auto crawl = fake.crawl(at("/docs"), {});
    // "/late" is read first and fails, then "/alias" delivers that same address. The page is kept
    // under its final address, and the earlier failure has to be withdrawn.
    EXPECT_TRUE(crawl.unreadableURLs.empty());
    EXPECT_EQ(urlsOf(crawl).back(), at("/late"));
}

TEST(TessalWebsiteCrawlerTest, TwentyFailingReadsReachTheLimit) {
    FakeSite fake;
    std::vector<std::string> sitemap;
    for (int index = 0; index < 30; ++index) sitemap.push_back(at("/p" + std::to_string(index)));
    auto crawl = fake.crawl(at("/docs"), sitemap);
    // Failed reads use up the limit too. Seed, root and 30 sitemap entries make 32 addresses, so
    // 12 are left over when the crawl stops, and that remainder is what sets the flag.
    EXPECT_EQ(fake.reads.size(), 20u);
    EXPECT_TRUE(crawl.pages.empty());
    EXPECT_EQ(crawl.unreadableURLs.size(), 20u);
    EXPECT_TRUE(crawl.reachedPageLimit);
}

TEST(TessalWebsiteCrawlerTest, TwentyReadableAddressesAllReadDoNotReachTheLimit) {
    FakeSite fake;
    std::vector<std::string> links;
    // 18 links plus the seed and the root make exactly 20 addresses. The links back to known pages
    // add nothing, so no address is left and the flag stays false despite 20 reads.
    for (int index = 0; index < 18; ++index) links.push_back(at("/p" + std::to_string(index)));
    fake.page("/docs", links);
    fake.page("/", {at("/docs"), at("/p0")});
    for (const auto& link : links) fake.pages[link] = {link, "text", {at("/")}};
    auto crawl = fake.crawl(at("/docs"), {});
    EXPECT_EQ(crawl.pages.size(), 20u);
    EXPECT_FALSE(crawl.reachedPageLimit);
}

TEST(TessalWebsiteCrawlerTest, CancellationWhileReadingStopsTheCrawl) {
    bool threw = false;
    Task task([&] {
        try {
            TessalWebsiteCrawler::crawl(TessalWebsiteScope(at("/")), {},
                                        [](const std::string&) -> TessalWebPage { throw CancellationError(); });
        } catch (const CancellationError&) {
            threw = true;
        }
    });
    task.join();
    EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace tessal
