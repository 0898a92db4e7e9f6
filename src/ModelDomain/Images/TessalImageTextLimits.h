#pragma once

#include <cstddef>

namespace tessal::TessalImageTextLimits {

// UTF-8 bytes of the recognised text of one image.
inline constexpr std::size_t maximumImageTextBytes = 12000;
// UTF-8 bytes of all recognised text of one request, and of all its evidence blocks.
inline constexpr std::size_t maximumRequestTextBytes = 24000;
// Entries of the recognition cache of an image text preparation.
inline constexpr std::size_t maximumCacheCount = 4;
// Diagnostics one recognition failure carries, its own included.
inline constexpr std::size_t maximumFailureDiagnosticCount = 4;

}  // namespace tessal::TessalImageTextLimits
