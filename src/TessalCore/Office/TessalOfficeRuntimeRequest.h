#pragma once

#include <string>
#include <vector>

#include "TessalCore/Office/TessalOfficeOperation.h"

namespace tessal {

// One document operation for the Office helper: the input's bytes and lowercased
// extension, and the 1-based pages to render (empty: none given).
struct TessalOfficeRuntimeRequest {
    TessalOfficeOperation operation = TessalOfficeOperation::convert;
    std::string input;
    std::string inputExtension;
    std::vector<int> pages;

    bool operator==(const TessalOfficeRuntimeRequest&) const = default;
};

}  // namespace tessal
