#pragma once

// Carries out the agent's Chrome tool calls through the Chrome bridge, on the agent run's
// thread: the checks of TessalChromeTools.h, then the bridge's wait for the extension.
// The run's ownership is asked again after every wait, so a stopped or replaced run gets a
// cancellation instead of a result.

#include <functional>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalApp/Integrations/TessalChromeTools.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class TessalChromeBridgeClient;

namespace TessalAgentChromeTools {

// Whether the run's response is still the live interactive Work response; called on the
// run's thread (it asks the main thread itself).
using Ownership = std::function<bool()>;

// Every problem but cancellation becomes a result with isError set. Throws CancellationError.
DevelopmentExternalResult execute(const DevelopmentToolCall& call, const TessalChromeToolContext& context,
                                  TessalChromeBridgeClient& bridge, const Ownership& owns, bool scheduledRun);

}  // namespace TessalAgentChromeTools
}  // namespace tessal
