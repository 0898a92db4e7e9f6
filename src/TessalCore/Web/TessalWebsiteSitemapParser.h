#pragma once

// Reads one sitemap document (a URL set or a sitemap index) with expat: namespaces on,
// no document type, no external entities, at most 64 levels deep, and keeps the
// canonical in-scope locations of its entries.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal {

struct TessalWebsiteSitemapDocument {
    bool isIndex = false;
    std::vector<std::string> locations;  // canonical, in order, each once, at most 200
};

namespace TessalWebsiteSitemapParser {

// nullopt for a document that is too large, not UTF-8, holds NUL or a DOCTYPE, has a
// foreign root, nests too deep or is not well-formed.
std::optional<TessalWebsiteSitemapDocument> parse(std::string_view bytes, const TessalWebsiteScope& scope,
                                                  std::string_view baseURL);

}  // namespace TessalWebsiteSitemapParser
}  // namespace tessal
