#pragma once

// The desktop tools of one agent response: the session and the screenshot tools, the
// tools they offer and the dispatch of a call to the one that runs it.

#include <memory>
#include <string_view>
#include <vector>

#include "TessalApp/AgentTools/TessalMacWorkScreenshots.h"
#include "TessalApp/AgentTools/TessalMacWorkSession.h"

namespace tessal {

struct TessalMacWorkRun {
    std::shared_ptr<TessalMacWorkSession> session;
    std::shared_ptr<TessalMacWorkScreenshots> screenshots;

    // A name of the session's catalogue or of the screenshot tools, letter case counting.
    static bool handles(std::string_view name);
    // The six offered session tools, then the window list and the screenshot.
    static std::vector<DevelopmentExternalTool> offeredTools();
    // Throws CancellationError only.
    DevelopmentExternalResult execute(const DevelopmentToolCall& call) const;
};

}  // namespace tessal
