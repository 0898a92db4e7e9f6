#pragma once

// The two byte limits of a development run: the saved-task summary in the model's
// messages and the reply text of one tool call.

#include <cstddef>

#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"

namespace tessal::TessalDevelopmentRunLimits {

inline constexpr std::size_t checkpointBytes = TessalDevelopmentTaskLimits::defaultContextBytes;
inline constexpr std::size_t toolOutputBytes = TessalDevelopmentMessageBudget::maximumToolOutputBytes;

}  // namespace tessal::TessalDevelopmentRunLimits
