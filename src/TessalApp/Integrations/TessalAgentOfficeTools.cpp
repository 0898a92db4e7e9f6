/*
 * Looks the called tool up in the Office definitions and lets that entry's read-only flag decide
 * the path. A read-only tool runs at once; another one first becomes a review that the run's
 * thread waits for, and runs only after a yes. A stop of the run is told apart from a refusal,
 * since the first ends in an exception and the second in a text for the agent.
 */
#include "TessalApp/Integrations/TessalAgentOfficeTools.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/JsonCoding.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/Office/TessalOfficeTools.h"

namespace tessal::TessalAgentOfficeTools {

// Also the answer for a scheduled run, where no review is shown.
std::string declinedText() {
    return "The user declined this Office action. No files were created. Respect this decision and do not repeat "
           "the action through another tool.";
}

DevelopmentExternalResult execute(const DevelopmentToolCall& call, TessalOfficeTools& tools,
                                  const TessalAgentIntegrations& integrations) {
    const DevelopmentExternalTool* definition = nullptr;
    for (const auto& tool : TessalOfficeTools::definitions())
        if (tool.name == call.function.name) definition = &tool;
    // An unknown name ends here, before the user is asked anything.
    if (!definition)
        throw DevelopmentAgentError::invalidTool(
            TessalAppText::string("officeUnknownOperation", "This Office operation is unavailable."));
    if (definition->isReadOnly) return tools.execute(call);

    MCPActionReview review;
    review.connectionName = TessalAppText::string("officeTitle", "Office processing");
    review.toolName = call.function.name;
    review.arguments = MCPConnectionsModel::reviewArguments(call.function.arguments);
    // The same arguments go into the review in two forms, both made from the raw call.
    review.argumentList = MCPConnectionsModel::reviewArgumentList(call.function.arguments);
    review.description = TessalAppText::string(
        "officeReviewDescription",
        "This step processes a file of the project on this computer and saves the result as a new file in the "
        "project; nothing is sent to a connected service. Review what the Work task is asking it to do.");
    review.owner = integrations.context.owner;
    // Stays false for a scheduled run, so a tool that is not read-only never runs there.
    bool allowed = false;
    if (!integrations.context.scheduledRun) {
        // The review takes the window: the scheduled tasks sheet steps aside.
        if (integrations.navigation)
            integrations.executor->post([navigation = integrations.navigation] {
                // The pointer is tested again on the main thread, because the navigation state may
                // be gone by the time the posted work runs.
                if (navigation) navigation->setShowScheduledTasks(false);
            });
        allowed = MCPConnectionsModel::requestReview(integrations.mcpConnections, integrations.executor,
                                                     std::move(review), integrations.cancel);
    }
    // Must come before the test of the answer: otherwise a run stopped without a yes would tell
    // the agent that the user had declined.
    if (integrations.cancel.stop_requested()) throw CancellationError();
    if (!allowed) return DevelopmentExternalResult(declinedText(), true);
    return tools.execute(call);
}

}  // namespace tessal::TessalAgentOfficeTools
