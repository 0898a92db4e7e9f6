#pragma once

// The application's one web access: searches through DuckDuckGo's HTML results page,
// reads HTML, XHTML and plain-text pages as bounded text with their same-site links, and
// lists a website's sitemap pages. Holds no state but its transports; any thread.

#include <chrono>
#include <memory>
#include <string>

#include "Platform/Immortal.h"
#include "TessalCore/Web/TessalWebAccessing.h"
#include "TessalCore/Web/TessalWebResponse.h"
#include "TessalCore/Web/TessalWebURLSessionTransport.h"

namespace tessal {

namespace TessalWebLimits {
inline const auto& textMediaTypes =
    immortal<std::vector<std::string>>({"text/html", "application/xhtml+xml", "text/plain"});
inline constexpr std::size_t maximumQueryBytes = 2000;
inline constexpr std::size_t maximumPageCharacters = 20000;
inline constexpr std::size_t maximumExcerptCharacters = 1200;
}  // namespace TessalWebLimits

class TessalWebClient : public TessalWebAccessing {
public:
    struct Configuration {
        // The HTML results endpoint; its query is replaced by "q".
        std::string searchEndpoint = "https://html.duckduckgo.com/html/";
        // The engine's own domain, whose result links carry the target in "uddg".
        std::string searchEngineDomain = "duckduckgo.com";
        TessalWebURLSessionTransport::Environment environment;
    };

    TessalWebClient();
    explicit TessalWebClient(Configuration configuration);
    // Pages and searches over a transport of the caller's (sitemaps keep their own).
    TessalWebClient(std::shared_ptr<const TessalWebTransport> transport, Configuration configuration);

    std::vector<TessalWebSource> search(std::string_view query) const override;
    TessalWebPage read(std::string_view url) const override;
    std::vector<std::string> sitemapPages(const TessalWebsiteScope& scope) const override;

private:
    std::string documentText(const TessalWebResponse& response) const;

    Configuration configuration_;
    std::shared_ptr<const TessalWebTransport> transport_;
    std::shared_ptr<const TessalWebTransport> sitemapTransport_;
};

}  // namespace tessal
