#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"

namespace tessal {

// What an external tool call hands back to the development run for the model: its text,
// whether the call failed, and any images it produced.
struct DevelopmentExternalResult {
    std::string text;
    bool isError = false;
    std::vector<TessalImageAttachment> images;

    DevelopmentExternalResult() = default;
    DevelopmentExternalResult(std::string text, bool isError, std::vector<TessalImageAttachment> images = {})
        : text(std::move(text)), isError(isError), images(std::move(images)) {}

    bool operator==(const DevelopmentExternalResult&) const = default;
};

}  // namespace tessal
