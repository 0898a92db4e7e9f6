#include "TessalApp/AgentTools/TessalMacWorkRun.h"

#include "TessalApp/AgentTools/TessalMacWorkTools.h"

namespace tessal {

bool TessalMacWorkRun::handles(std::string_view name) {
    return TessalMacWorkTools::definition(name) != nullptr || TessalMacWorkScreenshots::handles(name);
}

std::vector<DevelopmentExternalTool> TessalMacWorkRun::offeredTools() {
    auto tools = TessalMacWorkTools::offeredDefinitions();
    const auto& windows = TessalMacWorkScreenshots::definitions();
    tools.insert(tools.end(), windows.begin(), windows.end());
    return tools;
}

DevelopmentExternalResult TessalMacWorkRun::execute(const DevelopmentToolCall& call) const {
    if (TessalMacWorkScreenshots::handles(call.name())) return screenshots->execute(call);
    return session->execute(call);
}

}  // namespace tessal
