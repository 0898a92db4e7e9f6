// The sitemap reader (inflate, then parse) never crashes and never goes past its bounds:
// at most 1 MiB out of the inflater, at most 200 locations, each canonical on the site.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "TessalCore/Web/TessalWebsiteSitemapCompression.h"
#include "TessalCore/Web/TessalWebsiteSitemapLimits.h"
#include "TessalCore/Web/TessalWebsiteSitemapParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessal;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const TessalWebsiteScope scope("https://www.example.com/");
    auto decoded =
        TessalWebsiteSitemapCompression::decodeIfNeeded(bytes, TessalWebsiteSitemapLimits::maximumResponseBytes);
    if (!decoded) return 0;
    if (decoded->size() > TessalWebsiteSitemapLimits::maximumResponseBytes) std::abort();
    auto document = TessalWebsiteSitemapParser::parse(*decoded, scope, "https://www.example.com/sitemap.xml");
    if (!document) return 0;
    if (document->locations.size() > TessalWebsiteSitemapLimits::maximumPageURLs) std::abort();
    std::unordered_set<std::string> seen;
    for (const auto& location : document->locations) {
        if (location.rfind("https://www.example.com/", 0) != 0 || location.size() > 2048) std::abort();
        if (!seen.insert(location).second) std::abort();
    }
    return 0;
}
