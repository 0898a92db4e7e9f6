#pragma once

#include <cstddef>

namespace tessal {

// The bounds of local Office processing: what may be read, rendered and published, and
// how long one helper run may take.
struct TessalOfficeLimits {
    static constexpr std::size_t maximumInputBytes = 67'108'864;    // 64 MiB
    static constexpr std::size_t maximumOutputBytes = 134'217'728;  // 128 MiB
    static constexpr int maximumPages = 20;
    static constexpr int defaultPreviewPages = 6;
    static constexpr int previewWidth = 1600;
    static constexpr int maximumPageDimension = 3200;
    static constexpr double timeout = 120.0;  // seconds
};

}  // namespace tessal
