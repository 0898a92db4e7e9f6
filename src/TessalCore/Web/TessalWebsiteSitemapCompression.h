#pragma once

// Inflates a gzip-compressed sitemap, recognised by its first two bytes alone, into a
// bounded buffer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessal::TessalWebsiteSitemapCompression {

inline constexpr std::string_view gzipSignature = "\x1F\x8B";

// Bytes without the signature come back unchanged. A compressed stream must inflate in
// one go to at most `maximumBytes`, end, and leave no input over; otherwise nullopt
// (so does input longer than the limit).
std::optional<std::string> decodeIfNeeded(std::string_view bytes, std::size_t maximumBytes);

}  // namespace tessal::TessalWebsiteSitemapCompression
