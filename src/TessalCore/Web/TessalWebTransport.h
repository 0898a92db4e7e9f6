#pragma once

// The one operation through which the web client and the sitemap discovery fetch: one
// bounded response for an address, or a failure.

#include <string_view>

#include "TessalCore/Web/TessalWebResponse.h"

namespace tessal {

class TessalWebTransport {
public:
    virtual ~TessalWebTransport() = default;
    // Throws TessalWebError or CancellationError.
    virtual TessalWebResponse fetch(std::string_view url) const = 0;
};

}  // namespace tessal
