#pragma once

#include <optional>
#include <vector>

#include "TessalModelData/Catalog/TessalModelFeature.h"

namespace tessal {

// Whether one feature can be used, and why not when it cannot plainly.
struct TessalModelFeatureAvailability {
    TessalModelFeature feature = TessalModelFeature::chat;
    TessalModelFeatureStatus status = TessalModelFeatureStatus::unverified;
    std::optional<TessalModelFeatureReason> reason;

    TessalModelFeature id() const { return feature; }
    bool isAvailable() const { return status == TessalModelFeatureStatus::available; }
    bool isEnabled() const { return tessal::isEnabled(status); }
    bool operator==(const TessalModelFeatureAvailability&) const = default;
};

// Per feature, what one model on one connection can serve.
struct TessalModelFeatureReport {
    std::vector<TessalModelFeatureAvailability> features;

    // The first entry for `feature`; unverified with modelNotSelected when there is none.
    TessalModelFeatureAvailability operator[](TessalModelFeature feature) const;
    // The unavailable entries in report order.
    std::vector<TessalModelFeatureAvailability> unavailableFeatures() const;

    bool operator==(const TessalModelFeatureReport&) const = default;
};

}  // namespace tessal
