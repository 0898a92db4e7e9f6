#pragma once

// The bounds of sitemap discovery: what is accepted, how much is read, how far it goes.

#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Immortal.h"

namespace tessal::TessalWebsiteSitemapLimits {

inline const auto& metadataMediaTypes =
    immortal<std::vector<std::string>>({"text/plain", "application/xml", "text/xml", "application/gzip",
                                        "application/x-gzip", "application/octet-stream"});
inline constexpr std::size_t maximumResponseBytes = 1'048'576;
inline constexpr std::size_t maximumDeclaredSitemaps = 4;
inline constexpr std::size_t maximumSitemapDocuments = 5;
inline constexpr std::size_t maximumPageURLs = 200;
inline constexpr std::size_t maximumLocationBytes = 2048;
inline constexpr std::size_t maximumElementDepth = 64;

}  // namespace tessal::TessalWebsiteSitemapLimits
