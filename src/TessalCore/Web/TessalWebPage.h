#pragma once

// One web page read as text, with the same-site links found on it.

#include <chrono>
#include <string>
#include <vector>

#include "TessalCore/Web/TessalWebSource.h"

namespace tessal {

struct TessalWebPage {
    TessalWebSource source;
    std::string text;
    std::chrono::system_clock::time_point retrievedAt;
    std::vector<std::string> links;  // absolute, same-site, in document order

    bool operator==(const TessalWebPage&) const = default;
};

}  // namespace tessal
