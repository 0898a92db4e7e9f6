/*
 * Reads with the plain client and hands over to the rendered reader after one kind of failure
 * only.
 */
#include "TessalApp/Browser/TessalRenderedFallbackWebAccess.h"

#include "Platform/Text.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal {

TessalWebPage TessalRenderedFallbackWebAccess::read(std::string_view url) const {
    try {
        return plain_->read(url);
    } catch (const TessalWebError& error) {
        if (error.kind() != TessalWebError::Kind::unsupportedContent || !rendered_ ||
            !text::startsWith(text::lowercased(url.substr(0, 8)), "https://"))
            throw;
    }
    return rendered_(std::string(url), response_, std::nullopt);
}

}  // namespace tessal
