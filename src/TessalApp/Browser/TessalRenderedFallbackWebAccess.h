#pragma once

// The agent's web access for one response: the plain web client first, and for an
// https page that gave no readable text, the window's rendered-page reader (when one is
// installed). Searches and sitemaps go to the plain client alone.

#include <memory>

#include "TessalApp/Browser/TessalRenderedWebPageReading.h"
#include "TessalCore/Web/TessalWebAccessing.h"

namespace tessal {

class TessalRenderedFallbackWebAccess : public TessalWebAccessing {
public:
    TessalRenderedFallbackWebAccess(std::shared_ptr<TessalWebAccessing> plain, TessalReadRenderedWebPage rendered,
                                    TessalResponseIdentity response)
        : plain_(std::move(plain)), rendered_(std::move(rendered)), response_(response) {}

    std::vector<TessalWebSource> search(std::string_view query) const override { return plain_->search(query); }
    TessalWebPage read(std::string_view url) const override;
    std::vector<std::string> sitemapPages(const TessalWebsiteScope& scope) const override {
        return plain_->sitemapPages(scope);
    }

private:
    std::shared_ptr<TessalWebAccessing> plain_;
    TessalReadRenderedWebPage rendered_;
    TessalResponseIdentity response_;
};

}  // namespace tessal
