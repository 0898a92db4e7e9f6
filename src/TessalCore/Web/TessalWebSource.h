#pragma once

// One search result, or the summary of one read page: title, absolute address, excerpt.

#include <string>

namespace tessal {

struct TessalWebSource {
    std::string title;
    std::string url;  // absolute
    std::string excerpt;

    bool operator==(const TessalWebSource&) const = default;
};

}  // namespace tessal
