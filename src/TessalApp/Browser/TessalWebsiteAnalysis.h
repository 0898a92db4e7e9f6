#pragma once

// What one site-wide crawl gives a chat: a bounded evidence block for the model (at most
// 16,000 bytes) and the appendix for the user that lists the pages analysed, the pages
// that could not be read, and the limits that cut the analysis short.

#include <optional>
#include <string>

#include "TessalCore/Web/TessalWebsiteCrawler.h"

namespace tessal {

struct TessalWebsiteAnalysis {
    static constexpr std::size_t evidenceLimit = 16'000;

    std::optional<std::string> evidence;  // none when no page could be selected
    std::string appendix;                 // Markdown, without a final line break

    explicit TessalWebsiteAnalysis(const TessalWebsiteCrawl& crawl);
};

}  // namespace tessal
