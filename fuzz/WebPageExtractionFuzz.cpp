// Page extraction (text, title, search results, links) never crashes and never goes past
// its bounds, whatever the markup.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Text.h"
#include "TessalCore/Web/TessalWebHTML.h"
#include "TessalCore/Web/TessalWebPageLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessal;
    std::string_view html(reinterpret_cast<const char*>(data), size);
    auto document = TessalWebHTMLDocument::parse(html);

    std::string text = TessalWebHTML::text(document);
    if (!text::isValidUtf8(text)) std::abort();
    // The empty check comes first because front() and back() are undefined on an empty string.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) std::abort();

    // A page without a usable title gives no value; an empty title is never returned in its place.
    // The length is counted in graphemes, so the byte size may well be above 240.
    if (auto title = TessalWebHTML::pageTitle(document)) {
        if (title->empty() || text::graphemeCount(*title) > 240) std::abort();
    }
    auto sources = TessalWebHTML::searchSources(document, "https://html.duckduckgo.com/html/?q=x");
    if (sources.size() > 10) std::abort();
    for (const auto& source : sources) {
        if (source.title.empty() || text::graphemeCount(source.title) > 240) std::abort();
        if (text::graphemeCount(source.excerpt) > 1200) std::abort();
        // The scheme keeps the letter case it was written in.
        if (text::lowercased(source.url.substr(0, 8)) != "https://") std::abort();
    }
    auto links = TessalWebHTML::pageLinks(document, "https://www.example.com/page");
    if (links.size() > TessalWebPageLinks::maximumCount) std::abort();
    for (const auto& link : links) {
        if (link.size() > TessalWebPageLinks::maximumURLBytes || link.rfind("https://www.example.com/", 0) != 0) {
            std::abort();
        }
    }
    return 0;
}
