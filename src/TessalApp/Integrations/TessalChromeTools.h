#pragma once

// The agent's four Chrome tools: what the model is offered, which calls are theirs, and
// how a call becomes one Chrome bridge request under strict argument rules. Pure and
// stateless; any thread. Carrying a call out is TessalAgentChromeTools.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Error.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeRequest.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

// One agent run's terms for its Chrome calls: the response that owns the run, and whether
// page changes may be asked for (false when the chat was not in Work mode at the start).
struct TessalChromeToolContext {
    TessalResponseIdentity response;
    bool allowsActions = false;
};

// Arguments that do not form a valid bridge request, or an action outside Work mode.
class TessalChromeToolError : public Error {
public:
    TessalChromeToolError();
};

namespace TessalChromeTools {

inline constexpr std::size_t maximumTextBytes = 8000;
inline constexpr std::size_t maximumURLBytes = 8192;

// Sessions, tabs, snapshot and action, in that order; only the action changes anything.
const std::vector<DevelopmentExternalTool>& definitions();
// The call names one of the four tools, exactly as written.
bool handles(const DevelopmentToolCall& call);
// The text speaks of the Chrome extension, a connected Chrome tab or a Chrome tool.
bool prefersExtension(std::string_view text);

// A finite whole JSON number from 1 to 2,147,483,647; strings and fractions are refused.
std::optional<std::int64_t> chromeInteger(const DevelopmentJSONValue* value);
// The bridge request of a tabs, snapshot or action call. Throws TessalChromeToolError.
TessalChromeBridgeRequest request(const DevelopmentToolCall& call, bool allowsActions);

}  // namespace TessalChromeTools
}  // namespace tessal
