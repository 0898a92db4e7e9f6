#pragma once

// Asks a website which pages it has: the Sitemap lines of its robots.txt, the
// conventional sitemap.xml, and sitemap indexes a little way, read breadth first over
// at most six requests. Failures of the site are skipped, never reported.

#include <optional>
#include <string>
#include <vector>

#include "TessalCore/Web/TessalWebTransport.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal {

class TessalWebsiteSitemapDiscovery {
public:
    explicit TessalWebsiteSitemapDiscovery(const TessalWebTransport& transport) : transport_(transport) {}

    // At most 200 canonical page addresses on the scope's host, in order, each once.
    // Throws CancellationError, or a non-web error the transport throws.
    std::vector<std::string> pageURLs(const TessalWebsiteScope& scope) const;

private:
    std::vector<std::string> declaredSitemapURLs(const TessalWebsiteScope& scope) const;
    std::optional<std::string> fetchMetadata(const std::string& url) const;

    const TessalWebTransport& transport_;
};

}  // namespace tessal
