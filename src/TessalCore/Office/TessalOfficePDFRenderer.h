#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Development/Office/TessalOfficeArtifact.h"
#include "TessalCore/Office/TessalOfficePageSize.h"

namespace tessal {

// Native PDF page previews: chosen pages of a PDF in memory drawn to PNG files in memory
// ("page-0003.png"), 1600 pixels wide unless that would make a page taller than 3200.
// Needs no Python; never writes to disk.
class TessalOfficePDFRenderer {
public:
    // Pages are 1-based; empty means the first six (fewer for a shorter document).
    // Throws TessalOfficeError or CancellationError (tested before opening and around
    // every page).
    static std::vector<TessalOfficeArtifact> render(std::string_view data, const std::vector<int>& pages);

    // The pixel size of a page whose displayed box is `width` × `height` points, or
    // nullopt when it falls outside the preview limits.
    static std::optional<TessalOfficePageSize> dimensions(double width, double height);
};

}  // namespace tessal
