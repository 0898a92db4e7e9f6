// The agent's tool table, in the order the agent is offered its tools, and the part of
// the chat an agent run takes along.

#include "TessalApp/AgentTools/TessalMacWorkRun.h"
#include "TessalApp/Integrations/TessalAgentChromeTools.h"
#include "TessalApp/Integrations/TessalAgentOfficeTools.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalCore/Office/TessalOfficeTools.h"
#include "TessalCore/Skills/TessalSkillResourceTools.h"
#include "TessalCore/Web/TessalWebTools.h"

namespace tessal {

// Groups for the optional integrations are set only when their object is present; web and skill
// resources are set every time. The caller adds the hand-off and linked-chat groups. The handlers
// capture shared pointers by value, which keeps the tools alive for as long as a copy of the table
// exists.
TessalAgentToolTable TessalSendingModel::agentToolTable(const std::shared_ptr<TessalWebAccessing>& webAccess,
                                                        const std::shared_ptr<TessalSkillResourceTools>& skills,
                                                        const TessalAgentIntegrations& integrations) {
    TessalAgentToolTable table;
    // A session without tools is treated like no session, so no empty group is set.
    if (const auto session = integrations.mcpSession; session && !session->tools.empty())
        table.set(
            TessalAgentToolTable::Group::mcp,
            {session->tools,
             [session](const DevelopmentToolCall& call) { return session->bindings.count(call.function.name) > 0; },
             [session, integrations](const DevelopmentToolCall& call) {
                 // Offering, matching and execution use the same session object, so the three
                 // agree on the tool names for the whole run.
                 return MCPConnectionsModel::execute(call, *session, integrations.mcpConnections, integrations.executor,
                                                     integrations.context, integrations.cancel);
             }});
    if (const auto office = integrations.office)
        table.set(TessalAgentToolTable::Group::office, {TessalOfficeTools::definitions(), &TessalOfficeTools::handles,
                                                        [office, integrations](const DevelopmentToolCall& call) {
                                                            return TessalAgentOfficeTools::execute(call, *office,
                                                                                                   integrations);
                                                        }});
    if (const auto macWork = integrations.macWork)
        table.set(TessalAgentToolTable::Group::macWork,
                  {TessalMacWorkRun::offeredTools(),
                   [](const DevelopmentToolCall& call) {
                       // The open-project tool is turned away even if `handles` accepts its name,
                       // so a call to it is not run through this group.
                       return TessalMacWorkRun::handles(call.name()) && call.name() != "tessal_mac_open_project";
                   },
                   [macWork](const DevelopmentToolCall& call) { return macWork->execute(call); }});
    if (const auto bridge = integrations.chromeBridge)
        table.set(TessalAgentToolTable::Group::chrome, {TessalChromeTools::definitions(), &TessalChromeTools::handles,
                                                        [bridge, integrations](const DevelopmentToolCall& call) {
                                                            // The ownership check is passed as a function, so it
                                                            // can be asked at the time of a call instead of
                                                            // being fixed when the table is built.
                                                            return TessalAgentChromeTools::execute(
                                                                call, integrations.chrome, *bridge,
                                                                integrations.ownsResponse,
                                                                integrations.context.scheduledRun);
                                                        }});
    // Created once and shared by copies of the handler, so successive web calls of a run go to the
    // same object.
    auto web = std::make_shared<TessalWebTools>(webAccess);
    table.set(TessalAgentToolTable::Group::web,
              {TessalWebTools::definitions(), &TessalWebTools::handles,
               [web](const DevelopmentToolCall& call) { return web->execute(call); }});
    table.set(TessalAgentToolTable::Group::skillResources,
              {TessalSkillResourceTools::definitions(), &TessalSkillResourceTools::handles,
               [skills](const DevelopmentToolCall& call) { return skills->execute(call); }});
    return table;
}

// Joins up to two parts, the earlier messages and then the linked chat's context. With neither,
// the result is an empty string, and runAgentRoute then adds its move note without a separator.
std::string TessalSendingModel::agentConversationContext(const TessalStartedConversationResponse& started) {
    std::vector<std::string> parts;
    auto history = started.context.history;
    // Drops the last message from a copy, as the agent gets the prompt separately as its goal. The
    // test is needed because pop_back on an empty vector is undefined.
    if (!history.empty()) history.pop_back();
    if (auto recent = TessalConversationRequestContext::developmentConversationContext(
            TessalConversationRequestContext::developmentHistory(history, started.context.compaction)))
        parts.push_back(*recent);
    if (started.context.attachments.linkedChatContext && !started.context.attachments.linkedChatContext->empty())
        parts.push_back(*started.context.attachments.linkedChatContext);
    std::string joined;
    // The separator depends on the text so far: `A` and `B` become `A`, an empty line and `B`, and
    // a single part stays as it is.
    for (const auto& part : parts) joined += (joined.empty() ? "" : "\n\n") + part;
    return joined;
}

}  // namespace tessal
