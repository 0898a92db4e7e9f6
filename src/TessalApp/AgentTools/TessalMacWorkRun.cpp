/*
 * Joins the session's tools and the screenshot tools into one list and sends each call to its
 * owner by name.
 */
#include "TessalApp/AgentTools/TessalMacWorkRun.h"

#include "TessalApp/AgentTools/TessalMacWorkError.h"
#include "TessalApp/AgentTools/TessalMacWorkTools.h"

namespace tessal {

bool TessalMacWorkRun::handles(std::string_view name) {
    // Asks the session's whole catalogue, not just the offered tools.
    return TessalMacWorkTools::definition(name) != nullptr || TessalMacWorkScreenshots::handles(name);
}

std::vector<DevelopmentExternalTool> TessalMacWorkRun::offeredTools() {
    auto tools = TessalMacWorkTools::offeredDefinitions();
    const auto& windows = TessalMacWorkScreenshots::definitions();
    tools.insert(tools.end(), windows.begin(), windows.end());
    // Plan mode offers only the reading tools; a call of another one is told why.
    for (auto& tool : tools)
        if (!tool.isReadOnly) tool.planModeRefusal = TessalMacWorkError::planModeSentence();
    return tools;
}

DevelopmentExternalResult TessalMacWorkRun::execute(const DevelopmentToolCall& call) const {
    // Any name that is not a screenshot tool goes to the session, unknown ones included, so both
    // pointers must be set.
    if (TessalMacWorkScreenshots::handles(call.name())) return screenshots->execute(call);
    return session->execute(call);
}

}  // namespace tessal
