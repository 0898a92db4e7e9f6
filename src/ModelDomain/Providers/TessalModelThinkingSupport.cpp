/*
 * Builds a model's declared thinking levels in a normalized form.
 */
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"

#include <algorithm>

namespace tessal {

TessalModelThinkingLevels::TessalModelThinkingLevels(const std::vector<TessalModelThinkingLevel>& levels,
                                                     bool supportsOn, bool supportsOff)
    : supportsOn_(supportsOn), supportsOff_(supportsOff) {
    // Walking the fixed list instead of the input sets the order and drops repeats: {high, low,
    // high} becomes {low, high}. Equality of two objects therefore ignores input order.
    for (TessalModelThinkingLevel level : allTessalModelThinkingLevels) {
        if (std::find(levels.begin(), levels.end(), level) != levels.end()) levels_.push_back(level);
    }
}

}  // namespace tessal
