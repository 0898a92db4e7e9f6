// A scheduled Agent or Plan task: the development agent on the task's folder with nobody
// watching. It asks no questions and takes no steering; its commands are approved under
// the user's own approval mode, and an approval nobody answers within the limit is
// declined, so one stuck run does not hold every later task. The agent runs on the run's
// worker; every step that touches the model is a main-thread hop.

#include <QPointer>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Basics/TessalAgentToolTable.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalAgentIntegrations.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"
#include "TessalApp/Schedules/TessalScheduledRunJob.h"
#include "TessalApp/Schedules/TessalScheduledRuns.h"
#include "TessalApp/Sending/TessalAgentApprovalMode.h"
#include "TessalApp/Sending/TessalTrackedRunEventQueue.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"
#include "TessalCore/Agent/DevelopmentAgent.h"
#include "TessalCore/Office/TessalOfficeTools.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"

namespace tessal {

std::string TessalScheduledRuns::scheduledAnswer(const DevelopmentResult& result) {
    std::string answer = result.finalMessage;
    for (const auto& command : result.commands) {
        answer += "\n\n```\n$ " + command.command + "\n" + command.output + "\n";
        answer += command.timedOut ? "[timeout]" : "[exit " + std::to_string(command.exitCode) + "]";
        answer += "\n```";
    }
    return answer;
}

std::string TessalScheduledRuns::runScheduledDevelopment(const Job& job,
                                                         const std::shared_ptr<ModelProvider>& provider) {
    const auto& context = job.task.definition.context;
    const bool plan = context.mode == TessalScheduledTaskMode::plan;
    std::optional<std::string> unavailable;
    onScheduledMain(job, [&](TessalScheduledRuns& model) {
        const auto availability = model.with_.modelFeatureChecks->scheduledModelFeatureReport(
            context.model)[plan ? TessalModelFeature::plan : TessalModelFeature::agent];
        if (availability.status == TessalModelFeatureStatus::unavailable)
            unavailable = TessalModelFeaturePresentation::reason(availability.reason)
                              .value_or(TessalAppText::string(
                                  "appModelFeaturesToolsUnsupported",
                                  "Native tool calling could not be verified for this model. Chat remains available."));
    });
    if (unavailable) throw ModelProviderError::invalidSettings(*unavailable);
    if (!context.workspacePath)
        throw TessalScheduledExecutionError(TessalScheduledExecutionError::Kind::projectRequired);
    const ProjectWorkspace project(std::filesystem::path(*context.workspacePath) / "");
    const std::string root = project.rootURL().string();

    // One development workspace per folder, kept in the workspace state's map as the
    // agent route keeps it, and the integrations of the run, read on the main thread.
    std::shared_ptr<DevelopmentWorkspace> workspace;
    TessalAgentIntegrations integrations;
    std::function<TessalAgentToolTable(const TessalAgentIntegrations&)> agentTools;
    onScheduledMain(job, [&](TessalScheduledRuns& model) {
        auto& kept = model.with_.workspace->developmentWorkspaces;
        if (const auto found = kept.find(root); found != kept.end()) workspace = found->second;
        if (!workspace) {
            workspace = std::make_shared<DevelopmentWorkspace>(project.rootURL());
            kept.emplace(root, workspace);
        }
        integrations.mcpSession = std::make_shared<const MCPToolSession>(
            model.with_.mcpConnections->snapshot(plan ? ComposerMode::plan : ComposerMode::agent));
        integrations.mcpConnections = model.with_.mcpConnections;
        integrations.navigation = model.with_.navigation;
        agentTools = model.with_.agentTools;
    });
    integrations.executor = job.executor;
    integrations.office = std::make_shared<TessalOfficeTools>(*workspace, TessalOfficeConfiguration{});
    integrations.context = {std::nullopt, true};
    integrations.cancel = job.run.token();

    const QPointer<TessalScheduledRuns> weak = job.model;
    const auto executor = job.executor;
    const auto identity = job.identity;
    const auto run = job.run;
    auto events = TessalTrackedRunEventQueue::create(executor, [job](std::vector<TessalTrackedRunEvent> batch) {
        if (!job.model || job.run.isCancelled()) return false;
        job.model->host_.handleTrackedRunEvents(batch, job.identity.conversationID, job.identity.messageID);
        return true;
    });
    DevelopmentAgent agent(provider, workspace, {},
                           [events](const TessalSubagentEvent& event) { events->push(event); });
    TessalDevelopmentSessionContext session;
    session.conversationID = identity.conversationID;
    session.responseID = identity.messageID;
    agent.configureSession(std::move(session));
    // The user's own approval mode, read when the run started; never a looser one.
    agent.configureCommandApproval(agentApprovalMode(job.approvalMode));

    // MCP calls take the window for their review, so the sheet steps aside first.
    TessalAgentToolTable tools;
    const auto table = agentTools(integrations);
    for (const auto group : {TessalAgentToolTable::Group::office, TessalAgentToolTable::Group::mcp}) {
        auto entry = table.entry(group);
        if (group == TessalAgentToolTable::Group::mcp && entry.execute)
            entry.execute = [execute = entry.execute, executor, weak](const DevelopmentToolCall& call) {
                executor->post([weak] {
                    if (weak) weak->with_.navigation->setShowScheduledTasks(false);
                });
                return execute(call);
            };
        tools.set(group, std::move(entry));
    }

    DevelopmentRunParameters parameters;
    parameters.goal = job.task.definition.prompt;
    parameters.model = context.model.model;
    parameters.automaticModelSelection = context.model.automaticallySelect && !context.model.connectionID;
    parameters.effort = context.model.effort;
    parameters.mode = plan ? DevelopmentMode::plan : DevelopmentMode::agent;
    parameters.externalTools = tools.offeredTools();
    parameters.executeExternalTool = [tools](const DevelopmentToolCall& call) { return tools.execute(call); };
    parameters.onEvent = [events](const DevelopmentEvent& event) { events->push(event); };
    parameters.onSteeringApplied = [](const TessalSteeringMessage&) {};
    parameters.approveCommand = [weak, executor, identity, run](const CommandApproval& approval,
                                                                OneShotReply<bool> reply) {
        executor->post([weak, identity, run, approval, reply] {
            if (!weak) {
                reply(false);
                return;
            }
            weak->reviewScheduledCommand(approval, identity, run, reply);
        });
    };
    parameters.quit = run.token();
    std::exception_ptr failure;
    DevelopmentResult result;
    try {
        result = agent.run(std::move(parameters));
    } catch (...) {
        failure = std::current_exception();
    }
    // Every event reaches the activity before the answer is written: this hop runs after
    // the drains the events posted.
    try {
        callOnMain<bool>(*executor, run.token(), [] { return true; });
    } catch (const CancellationError&) {
        // Stopped: the events after the stop are not wanted.
    }
    if (failure) std::rethrow_exception(failure);
    task::checkCancellation();
    if (!result.isComplete) throw DevelopmentError(result.finalMessage);
    return scheduledAnswer(result);
}

void TessalScheduledRuns::reviewScheduledCommand(const CommandApproval& approval,
                                                 const TessalScheduledResponseIdentity& identity,
                                                 const TessalRunHandle& run, OneShotReply<bool> reply) {
    // The approval's own stop: the run's stop, or nobody answering within the limit.
    auto stop = std::make_shared<std::stop_source>();
    auto forward = std::make_shared<std::stop_callback<std::function<void()>>>(
        run.token(), std::function<void()>([stop] { stop->request_stop(); }));
    QPointer<TessalScheduledRuns> weak(this);
    with_.sleeper->after(scheduledReviewLimit, [weak, stop, forward, identity, reply] {
        if (!weak || stop->stop_requested() || reply.withdrawn().stop_requested()) return;
        weak->with_.writer->recordActivity(
            TessalAppText::string("scheduledReviewTimedOut", "Declined: no answer within 15 minutes."), std::nullopt,
            identity.conversationID, identity.messageID);
        // The waiting approval is withdrawn as declined; the agent reads the decline.
        stop->request_stop();
        reply(false);
    });
    with_.agentRequests->reviewDevelopmentCommand(approval, identity.runID, stop->get_token(), std::move(reply));
}

}  // namespace tessal
