#pragma once

// What one agent run gets of the integrations, taken in the route's first main-thread
// slice: the frozen MCP tools with the way back to their model, and who the run is
// (the review's owner; a scheduled run cannot be asked), and the Chrome bridge with the
// run's Chrome terms. The tool table turns it into its MCP, Office and Chrome groups.

#include <QPointer>
#include <memory>
#include <stop_token>

#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/MCPToolSession.h"
#include "TessalApp/Integrations/TessalAgentChromeTools.h"

namespace tessal {

class MainExecutor;
class TessalAppNavigationState;
class TessalChromeBridgeClient;
class TessalOfficeTools;
struct TessalMacWorkRun;

struct TessalAgentIntegrations {
    std::shared_ptr<const MCPToolSession> mcpSession;
    QPointer<MCPConnectionsModel> mcpConnections;
    // The project's Office tools; the review hides the scheduled tasks sheet.
    std::shared_ptr<TessalOfficeTools> office;
    // The desktop tools of an interactive run.
    std::shared_ptr<const TessalMacWorkRun> macWork;
    QPointer<TessalAppNavigationState> navigation;
    std::shared_ptr<MainExecutor> executor;
    MCPConnectionsModel::CallContext context;
    // Interactive runs only: no bridge means no Chrome tools.
    std::shared_ptr<TessalChromeBridgeClient> chromeBridge;
    TessalChromeToolContext chrome;
    TessalAgentChromeTools::Ownership ownsResponse;
    std::stop_token cancel;
};

}  // namespace tessal
