/*
 * Checks what TessalWebsiteAnalysis makes of a crawl: the optional evidence, a block of page texts
 * held to a byte limit, and the appendix, a Markdown account of what was read and what was not.
 * The crawls are put together in memory rather than fetched, so their sizes can be chosen to the
 * byte. The last test stands apart and checks which links TessalWebLinkScanner picks out of
 * running text, in which order and in which spelling.
 */
#include <gtest/gtest.h>

#include "Platform/Date.h"
#include "TessalApp/Browser/TessalWebLinkScanner.h"
#include "TessalApp/Browser/TessalWebsiteAnalysis.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

// The retrieval time is fixed at second 0 of the reference clock, which the evidence prints as
// 2001-01-01T00:00:00Z. The byte counts below rely on that date always taking 20 bytes.
TessalWebPage page(const std::string& url, const std::string& title, const std::string& text) {
    return {{title, url, ""}, text, Date::fromReferenceSeconds(0).timePoint(), {}};
}

TEST(WebsiteAnalysis, AnEmptyCrawlGivesTheNoPagesSectionAlone) {
    // With no page the evidence is absent rather than an empty block, so it must be tested before
    // it is read. The appendix still has text, and the limit notice does not need a page to
    // appear.
    EXPECT_FALSE(TessalWebsiteAnalysis(TessalWebsiteCrawl{}).evidence);
    EXPECT_EQ(TessalWebsiteAnalysis(TessalWebsiteCrawl{}).appendix,
              "## Pages analyzed\n\nNo readable pages were available.");
    EXPECT_EQ(TessalWebsiteAnalysis(TessalWebsiteCrawl{{}, {}, true}).appendix,
              "## Pages analyzed\n\nNo readable pages were available.\n\n"
              "Tessal reached the 20-page limit. Additional discovered pages are still unread.");
}

TEST(WebsiteAnalysis, SharesTheBudgetAndStaysWithinSixteenThousandBytes) {
    // Headers of exactly 100 bytes: 6 + url + 8 + title + 12 + 20 + 1.
    TessalWebsiteCrawl crawl;
    // Each URL is 21 bytes, so the title gets 100 - 47 - 21 = 32 and the header comes to 100.
    for (int i = 0; i < 20; ++i) {
        const std::string url = "https://site.test/p" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        crawl.pages.push_back(page(url, std::string(100 - 47 - url.size(), 't'), std::string(5000, 'x')));
    }
    const TessalWebsiteAnalysis analysis(crawl);
    ASSERT_TRUE(analysis.evidence);
    EXPECT_LE(analysis.evidence->size(), TessalWebsiteAnalysis::evidenceLimit);
    // A page takes 100 + 695 + 2 = 797 bytes with its blank line, so twenty take 15,940 and leave
    // 60 of the 16,000 for the enclosing text. One more byte per page would need 20 of those 60.
    EXPECT_NE(analysis.evidence->find("\n" + std::string(695, 'x') + "\n\n"), std::string::npos);
    EXPECT_EQ(analysis.evidence->find(std::string(696, 'x')), std::string::npos);
    EXPECT_TRUE(analysis.evidence->ends_with("\n\n</web-evidence>"));
    EXPECT_NE(analysis.evidence->find("Retrieved: 2001-01-01T00:00:00Z\n"), std::string::npos);

    // Two pages are far from the total limit, yet the 3,000-byte text stops at 1,400: a page has a
    // ceiling of its own besides its share of the budget.
    const TessalWebsiteAnalysis few(TessalWebsiteCrawl{
        {page("https://site.test/", "Home", std::string(3000, 'y')), page("https://site.test/a", "A", "short")},
        {"https://site.test/missing"},
        false});
    EXPECT_NE(few.evidence->find(std::string(1400, 'y') + "\n\n"), std::string::npos);
    EXPECT_EQ(few.evidence->find(std::string(1401, 'y')), std::string::npos);
    EXPECT_EQ(few.appendix,
              "## Pages analyzed\n\n- <https://site.test/>\n- <https://site.test/a>\n\n"
              "## Pages that could not be read\n\n- <https://site.test/missing>");
}

TEST(WebsiteAnalysis, LeavesOutPagesThatNoLongerFitButKeepsLaterShortOnes) {
    TessalWebsiteCrawl crawl;
    // Each address is 18 + 1,500 = 1,518 bytes, which makes the headers and not the texts the
    // costly part. The letters a to i keep the addresses distinct.
    for (int i = 0; i < 9; ++i)
        crawl.pages.push_back(page("https://site.test/" + std::string(1500, 'a' + i), "T", "text"));
    crawl.pages.push_back(page("https://site.test/short", "T", "text"));
    crawl.reachedPageLimit = true;
    crawl.unreadableURLs = {"https://site.test/404"};
    const TessalWebsiteAnalysis analysis(crawl);
    EXPECT_NE(analysis.appendix.find("- <https://site.test/short>"), std::string::npos);
    // Matching the end fixes the order of the closing parts: unreadable pages, the page limit,
    // then the lack of space.
    EXPECT_TRUE(analysis.appendix.ends_with(
        "## Pages that could not be read\n\n- <https://site.test/404>\n\n"
        "Tessal reached the 20-page limit. Additional discovered pages are still unread.\n\n"
        "Some retrieved pages exceeded the space available for analysis in this reply."));
    EXPECT_LE(analysis.evidence->size(), TessalWebsiteAnalysis::evidenceLimit);
}

TEST(WebsiteAnalysis, CutsTitlesOnCharacterBoundaries) {
    std::string title;
    for (int i = 0; i < 100; ++i) title += "\xC3\xA9";  // 200 bytes
    // The single leading byte puts every two-byte character at an odd offset, so a cut at 160
    // bytes would split the 80th one. What is kept is 1 + 79 × 2 = 159 bytes.
    title = "x" + title;
    const TessalWebsiteAnalysis analysis(TessalWebsiteCrawl{{page("https://site.test/", title, "t")}, {}, false});
    EXPECT_NE(analysis.evidence->find("Title: x" + title.substr(1, 158) + "\nRetrieved"), std::string::npos);
}

TEST(WebLinkScanner, FindsExplicitLinksOnly) {
    struct Case {
        std::string text;
        std::vector<std::string> links;
    };
    // Closing punctuation is dropped, but a bracket that was opened inside the link stays. Repeats
    // are kept, capitals are left as typed, and a scheme glued to a preceding letter, as in
    // xhttps, does not count.
    for (const auto& c : std::vector<Case>{
             {"Summarise https://site.test/article.", {"https://site.test/article"}},
             {"see (https://site.test/a_(b)) and http://x.test/?q=1,",
              {"https://site.test/a_(b)", "http://x.test/?q=1"}},
             {"[docs](https://site.test/docs) twice https://site.test/docs",
              {"https://site.test/docs", "https://site.test/docs"}},
             {"HTTPS://Site.Test/Case!", {"HTTPS://Site.Test/Case"}},
             {"bare site.test and www.site.test are not links", {}},
             {"ftp://site.test mailto:a@b.test xhttps://no.test", {}},
             {"<https://site.test/x>", {"https://site.test/x"}},
             {"https://", {}},
         })
        EXPECT_EQ(TessalWebLinkScanner::links(c.text), c.links) << c.text;
}

}  // namespace
}  // namespace tessal::test
