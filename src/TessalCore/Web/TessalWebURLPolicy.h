#pragma once

// Decides whether an address may be touched by web access at all: HTTPS on port 443,
// no credentials, an ordinary public DNS name (no address literals, no local names).

#include <string>
#include <string_view>

#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal::TessalWebURLPolicy {

// The address without its fragment, otherwise as written. Throws
// TessalWebError(unsafeURL).
std::string validated(std::string_view url);

// validated(), then the host check over `resolution`. Throws TessalWebError
// (unsafeURL, unavailable) or CancellationError.
std::string validatePublicHTTPS(std::string_view url,
                                const TessalWebHostResolution& resolution = TessalWebHostResolution::system());

// The lower-cased host of an address validated() accepted.
std::string host(std::string_view validatedURL);

}  // namespace tessal::TessalWebURLPolicy
