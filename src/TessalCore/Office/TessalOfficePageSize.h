#pragma once

namespace tessal {

// The pixel size of one rendered preview page; both at least 1.
struct TessalOfficePageSize {
    int width = 1;
    int height = 1;

    bool operator==(const TessalOfficePageSize&) const = default;
};

}  // namespace tessal
