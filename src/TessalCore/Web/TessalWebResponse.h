#pragma once

// One raw, bounded HTTP response handed from a web transport to its reader.

#include <string>

namespace tessal {

struct TessalWebResponse {
    std::string url;        // the validated request address, never one the server reported
    std::string mediaType;  // lower case, without parameters; empty when none was named
    std::string body;       // raw bytes, at most 1,048,576
};

}  // namespace tessal
