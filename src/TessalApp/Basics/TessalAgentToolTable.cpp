/*
 * Both walks use the same entries but different orders, and skip a group unless both its functions
 * are set.
 */
#include "TessalApp/Basics/TessalAgentToolTable.h"

#include "Platform/Error.h"

namespace tessal {

std::vector<DevelopmentExternalTool> TessalAgentToolTable::offeredTools() const {
    std::vector<DevelopmentExternalTool> tools;
    for (const auto group : offerOrder) {
        const auto& found = entry(group);
        if (!found.execute || !found.handles) continue;
        tools.insert(tools.end(), found.tools.begin(), found.tools.end());
    }
    return tools;
}

DevelopmentExternalResult TessalAgentToolTable::execute(const DevelopmentToolCall& call) const {
    for (const auto group : dispatchOrder) {
        const auto& found = entry(group);
        // Testing both functions first avoids calling an empty std::function, which throws. A call
        // that web and mcp both handle runs in web, which comes earlier in dispatchOrder.
        if (found.execute && found.handles && found.handles(call)) return found.execute(call);
    }
    throw Error("This tool is not available.");
}

}  // namespace tessal
