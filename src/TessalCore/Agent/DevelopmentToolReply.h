#pragma once

// The answer a development run gives the model for one tool call, and the progress
// events around a native tool: the reply is the compact JSON object
// {"ok","output","truncated"} bounded to a byte budget, the tool message carries it
// under the call's name and identifier, and the started and command-output events
// announce a native tool before and while it runs.

#include <cstdint>
#include <string>
#include <string_view>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalCore/Agent/DevelopmentInvocation.h"

namespace tessal::DevelopmentToolReply {

// {"ok":false,"output":"Tool output exceeded its budget.","truncated":true}: 73 bytes.
inline constexpr std::string_view overBudgetReply =
    "{\"ok\":false,\"output\":\"Tool output exceeded its budget.\",\"truncated\":true}";

// The reply text: written compact with "/" escaped, keys in the order ok, output,
// truncated. While it is longer than `maximumBytes`, the output shrinks to the valid
// UTF-8 prefix of three quarters of its own byte count and `truncated` becomes true;
// when nothing of the output is left, the reply is `overBudgetReply`. Output that is
// not valid UTF-8 has its bad sequences replaced first, so the reply is always JSON.
std::string toolResponse(bool ok, std::string_view output, std::int64_t maximumBytes);

// A tool-role message answering `call` with `reply` (tool name and identifier of the call).
DevelopmentMessage toolMessage(const DevelopmentToolCall& call, std::string reply);

// The answer to a call not run because the user sent new guidance meanwhile.
DevelopmentMessage skippedToolMessage(const DevelopmentToolCall& call, std::int64_t maximumBytes);

// The event sent after a native call was decoded and checked, before it runs.
DevelopmentEvent toolStartedEvent(const DevelopmentInvocation& invocation, const std::string& tool);

// One chunk of a running command's output.
DevelopmentEvent commandOutputEvent(const std::string& tool, const std::string& command, std::string chunk);

}  // namespace tessal::DevelopmentToolReply
