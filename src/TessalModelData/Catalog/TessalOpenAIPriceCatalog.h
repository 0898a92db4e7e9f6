#pragma once

// The fixed table of OpenAI model prices. Identifiers match whole and case-sensitively;
// a dated snapshot is known only when it is listed itself.

#include <optional>
#include <string_view>

#include "TessalModelData/Catalog/TessalOpenAIModelPricing.h"

namespace tessal {

struct TessalOpenAIPriceCatalog {
    static std::optional<TessalOpenAIModelPricing> pricing(std::string_view model);
};

}  // namespace tessal
