#pragma once

// Places the screenshot observations of a round into the run's transcript: only the
// newest observations keep their pixels within the request's image limits (four images,
// 16 MiB), earlier ones become historical evidence, and every image whose pixels were
// left out is named.

#include <vector>

#include "ModelDomain/Development/DevelopmentExchange.h"
#include "ModelDomain/Development/DevelopmentMessage.h"

namespace tessal::TessalDevelopmentToolImageContext {

// A user-role message with an image observation and no tool calls, tool name or tool
// call identifier.
bool isObservation(const DevelopmentMessage& message);

// The exchanges with `observations` placed after them (unchanged when there are none).
// Throws the images' TessalImageAttachmentError, or DevelopmentAgentError::invalidTool
// when a new observation is not an observation message.
std::vector<DevelopmentExchange> appending(const std::vector<DevelopmentMessage>& observations,
                                           const std::vector<DevelopmentExchange>& exchanges,
                                           const std::vector<DevelopmentMessage>& base);

}  // namespace tessal::TessalDevelopmentToolImageContext
