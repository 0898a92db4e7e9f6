#pragma once

// The interface through which everything reaches the public web: search it, read one
// page as text, list the pages a website's sitemaps name.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Task.h"
#include "TessalCore/Web/TessalWebPage.h"
#include "TessalCore/Web/TessalWebSource.h"
#include "TessalCore/Web/TessalWebsiteScope.h"

namespace tessal {

class TessalWebAccessing {
public:
    virtual ~TessalWebAccessing() = default;

    // Each throws TessalWebError or CancellationError.
    virtual std::vector<TessalWebSource> search(std::string_view query) const = 0;
    virtual TessalWebPage read(std::string_view url) const = 0;
    // Without sitemap support: no pages rather than a failure.
    virtual std::vector<std::string> sitemapPages(const TessalWebsiteScope&) const {
        task::checkCancellation();
        return {};
    }
};

}  // namespace tessal
