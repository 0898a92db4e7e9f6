/*
 * Turns two optional counts into a display fraction, or no value when they cannot give one.
 */
#include "ModelDomain/Providers/ModelPullProgress.h"

#include <algorithm>

namespace tessal {

std::optional<double> ModelPullProgress::fraction() const {
    // The total test also keeps the division from meeting zero.
    if (!completed || !total || *total <= 0) return std::nullopt;
    double value = static_cast<double>(*completed) / static_cast<double>(*total);
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace tessal
