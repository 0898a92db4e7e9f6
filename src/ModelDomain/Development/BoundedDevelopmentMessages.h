#pragma once

#include <cstddef>
#include <vector>

#include "ModelDomain/Development/DevelopmentExchange.h"
#include "ModelDomain/Development/DevelopmentMessage.h"

namespace tessal {

// The base messages followed by as many exchanges as fit `maximumBytes` (measured
// without images). Older exchanges without a plain user message are dropped first; the
// newest exchange and every exchange with a plain user message stay. Throws
// DevelopmentAgentError::contextBudget when it cannot fit, TessalImageAttachmentError
// for invalid images.
std::vector<DevelopmentMessage> boundedDevelopmentMessages(const std::vector<DevelopmentMessage>& base,
                                                           const std::vector<DevelopmentExchange>& exchanges,
                                                           std::size_t maximumBytes);

}  // namespace tessal
