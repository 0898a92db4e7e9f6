/*
 * Turns a finished crawl into two texts: the evidence block of page extracts, held within a byte
 * budget, and the appendix that lists what was and wasn't read. A first pass picks the pages that
 * fit with a minimum of text, and a second shares out what is left among them. The appendix is
 * built afterwards because it reports the outcome of that choice.
 */
#include "TessalApp/Browser/TessalWebsiteAnalysis.h"

#include <algorithm>

#include "Platform/Date.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {
namespace {

constexpr std::string_view kOpening = "<web-evidence site-wide=\"true\">\n";
constexpr std::string_view kClosing = "</web-evidence>";
// The two numbers are the lengths of the opening and closing tags, checked by the static_assert in
// the constructor. Change a tag and its number together.
constexpr std::size_t kEntryBudget = TessalWebsiteAnalysis::evidenceLimit - 32 - 15;
constexpr std::size_t kTitlePrefix = 160;
constexpr std::size_t kReservedText = 350;
constexpr std::size_t kEntryTrailer = 2;
constexpr std::size_t kTextCap = 1400;

// Called once to measure a page and again to write it, so it must give the same text both times or
// the budget no longer holds. The title is capped but the address is not, so a long address can
// cost a page its place.
std::string header(const TessalWebPage& page) {
    return "Page: " + page.source.url +
           "\nTitle: " + TessalConversationRequestContext::bytePrefix(page.source.title, kTitlePrefix) +
           "\nRetrieved: " + Date::fromTimePoint(page.retrievedAt).iso8601() + "\n";
}

std::string section(const std::string& heading, const std::vector<std::string>& urls, const std::string& empty) {
    std::string text = "## " + heading + "\n\n";
    if (urls.empty()) return text + empty;
    for (std::size_t index = 0; index < urls.size(); ++index) text += (index ? "\n- <" : "- <") + urls[index] + ">";
    return text;
}

}  // namespace

TessalWebsiteAnalysis::TessalWebsiteAnalysis(const TessalWebsiteCrawl& crawl) {
    static_assert(kOpening.size() == 32 && kClosing.size() == 15);
    std::size_t budget = kEntryBudget;
    std::vector<const TessalWebPage*> selected;
    for (const auto& page : crawl.pages) {
        const std::size_t need = header(page).size() + kReservedText + kEntryTrailer;
        // Goes on instead of stopping, since a later page with a shorter header may still fit.
        // Earlier pages have first claim on the space.
        if (need > budget) continue;
        selected.push_back(&page);
        budget -= need;
    }
    std::vector<std::string> analysed;
    // With no page selected the evidence is left unset, and the division below never meets a zero.
    if (!selected.empty()) {
        // Each page gets its reserved 350 plus an even part of the rest. With 3000 left for three
        // pages that is 1350; with 3600 it would be 1550 and is capped at 1400. The division
        // rounds down, so the shares can't exceed the budget.
        const std::size_t share = std::min(budget / selected.size() + kReservedText, kTextCap);
        std::string block(kOpening);
        for (const auto* page : selected) {
            block += header(*page) + TessalConversationRequestContext::bytePrefix(page->text, share) + "\n\n";
            analysed.push_back(page->source.url);
        }
        evidence = block + std::string(kClosing);
    }
    const auto& bundle = TessalAppText::bundle();
    std::vector<std::string> parts;
    // This section is present even for an empty crawl, while the ones after it appear only when
    // they apply.
    parts.push_back(
        section(TessalAppText::string("browserWebsitePagesAnalyzed", "Pages analyzed"), analysed,
                TessalAppText::string("browserWebsiteNoReadablePages", "No readable pages were available.")));
    if (!crawl.unreadableURLs.empty())
        parts.push_back(section(TessalAppText::string("browserWebsitePagesUnreadable", "Pages that could not be read"),
                                crawl.unreadableURLs, {}));
    if (crawl.reachedPageLimit)
        parts.push_back(bundle.format("browserWebsitePageLimit",
                                      "Tessal reached the %@-page limit. Additional discovered pages are still unread.",
                                      {std::to_string(TessalWebsiteCrawler::maximumPages)}));
    if (selected.size() < crawl.pages.size())
        parts.push_back(
            TessalAppText::string("browserWebsiteEvidenceLimit",
                                  "Some retrieved pages exceeded the space available for analysis in this reply."));
    for (std::size_t index = 0; index < parts.size(); ++index) appendix += (index ? "\n\n" : "") + parts[index];
}

}  // namespace tessal
