#pragma once

#include "TessalModelData/Catalog/TessalModelFeatureContext.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

// Decides, per feature, whether a model on a connection can serve it. Pure and fast.
struct TessalModelFeaturePolicy {
    // One entry per feature, in the order of allTessalModelFeatures.
    static TessalModelFeatureReport assess(const TessalModelFeatureContext& context);
};

}  // namespace tessal
