#pragma once

#include <string>

#include "Platform/Json.h"

namespace tessal {

// The body of "pull": both keys always written.
struct TessalOllamaPullRequest {
    std::string model;
    bool stream = true;
    Json toJson() const;
};

}  // namespace tessal
