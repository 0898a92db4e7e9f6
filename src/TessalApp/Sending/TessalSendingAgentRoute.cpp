// The agent route: the development agent on the open project for one response. The
// preparation runs in one main-thread slice, the agent on the generation's worker, its
// events through one queue drained on the main thread, and the finish in main-thread
// slices that check again that the response is still current. Every hook the agent
// gets returns at once and answers through its reply.

#include <QPointer>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"
#include "TessalApp/AgentTools/TessalMacWorkRun.h"
#include "TessalApp/Attachments/TessalAttachmentsModel.h"
#include "TessalApp/Basics/TessalAgentToolTable.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Browser/TessalRenderedFallbackWebAccess.h"
#include "TessalApp/Handoff/TessalHandoffModel.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Integrations/TessalAgentChromeTools.h"
#include "TessalApp/Integrations/TessalAgentOfficeTools.h"
#include "TessalApp/LinkedChats/TessalLinkedChats.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalApp/Sending/TessalAgentApprovalMode.h"
#include "TessalApp/Sending/TessalConversationInferenceSelection.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalApp/Sending/TessalTrackedRunEventQueue.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalConversation/Completion/TessalDevelopmentCompletionStatus.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Agent/DevelopmentAgent.h"
#include "TessalCore/Office/TessalOfficeTools.h"
#include "TessalCore/Skills/TessalSkillResourceTools.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"
#include "TessalCore/Web/TessalWebTools.h"

namespace tessal {
namespace {

bool isChromeExtensionConnected() {
    // The error_code overload makes an unreadable folder count as a plain no; the throwing
    // overload would fail the whole response over an optional tool group.
    std::error_code error;
    for (const auto& folder : TessalChromeBridgePaths::manifestFolders(TessalChromeBridgePaths::home()))
        if (std::filesystem::is_regular_file(folder / TessalChromeBridgePaths::manifestFileName, error)) return true;
    return false;
}

// Runs `work` on the main thread with the model; `otherwise` when the model is gone or
// the executor drops the closure, so that a reply is always answered.
void onMainOr(const std::shared_ptr<MainExecutor>& executor, QPointer<TessalSendingModel> weak,
              std::function<void(TessalSendingModel&)> work, std::function<void()> otherwise) {
    // Answers from its destructor, which covers both a closure that ran and found no model and one
    // that the executor destroyed without running.
    struct Fallback {
        std::function<void()> otherwise;
        bool answered = false;
        ~Fallback() {
            if (!answered && otherwise) otherwise();
        }
    };
    // Shared so that copies of the posted closure refer to one state: the destructor runs once,
    // when the last holder is gone, and `otherwise` is called at most once.
    auto fallback = std::make_shared<Fallback>();
    fallback->otherwise = std::move(otherwise);
    executor->post([weak, work = std::move(work), fallback] {
        if (!weak) return;
        // Set before the work starts: from here the reply belongs to `work`, which may keep it for
        // later, and the destructor must not answer it a second time.
        fallback->answered = true;
        work(*weak);
    });
}

std::string folderCreationReason() {
    static constexpr std::string_view fallback =
        "Create a folder at the requested destination outside the current project.";
    return TessalAppText::string("folderCreateOutsideProjectReason", fallback);
}

}  // namespace

// Works in three stages: one main-thread slice collects what the run needs, the agent is set up
// from those values and runs to its end on this thread, and the outcome is posted to
// finishAgentRun. The call therefore lasts as long as the agent does. An exception thrown before
// the finish is posted is not handled here; it reaches the catch in runSendOperation, which posts
// failConversationRun instead. `project.workspace` must not be null, since it is dereferenced
// without a check.
void TessalSendingModel::runAgentRoute(const Run& send, const TessalStartedConversationResponse& started,
                                       const TessalConversationSubmission& submission,
                                       const TessalConversationInferenceSelection& inference, ComposerMode mode,
                                       const TessalConversationProjectRun& project) {
    const auto identity = started.identity;
    const auto& executor = send.executor;
    // The callbacks below hold this QPointer and not the model itself, as they can outlive it; it
    // is tested before use, in closures that run on the main thread.
    const QPointer<TessalSendingModel> weak = send.pipeline;
    const auto workspace = project.workspace;

    // Steps of the main thread: the agent flag, the inspector's recording, the first line.
    TessalProjectApprovalModeSetting::Mode approvalMode{};
    bool scheduledRun = false;
    std::shared_ptr<TessalWebAccessing> webAccess;
    std::shared_ptr<TessalForegroundSteering> steering;
    std::stop_token quitting;
    std::shared_ptr<const TessalLinkedChatToolContext> linkedChat;
    QPointer<TessalLinkedChats> linkedChats;
    TessalAgentIntegrations integrations;
    // Taken on the worker, because the slice that hands it to makeMacWorkRun runs on the main
    // thread, where the current token would not be this run's.
    const std::stop_token runToken = task::currentStopToken();
    std::optional<TessalChatHandoffToolContext> handoffTools;
    std::optional<std::string> moveNote;
    // The Chrome tools only once the extension was connected (its manifest is in place):
    // before that they can only answer that no session exists, and their definitions
    // take room a local model needs for the task.
    const bool chromeConnected = isChromeExtensionConnected();
    // Read here, on the run's worker, for the request classifier below.
    const TessalDesktopApplicationNames applicationNames = TessalInstalledApplicationNames::read();
    // The closure fills the locals above by reference, so the call has to wait for it to end
    // before the code goes on to read them. False means that the response is no longer current;
    // the route then ends without posting a finish.
    if (!onMainIfCurrent(send, identity, [&](TessalSendingModel& model) {
            // First, so that a refused snapshot fails the response before it changes anything.
            integrations.mcpSession = std::make_shared<const MCPToolSession>(model.mcpConnections_->snapshot(mode));
            integrations.mcpConnections = model.mcpConnections_;
            linkedChat = std::make_shared<const TessalLinkedChatToolContext>(
                model.linkedChats_->toolContext(identity, submission.draft.prompt));
            linkedChats = model.linkedChats_;
            integrations.navigation = model.appNavigation_;
            quitting = model.quitState_->token();
            approvalMode = model.interactions_->projectApprovalMode();
            steering = model.foregroundRun_->steering(identity);
            scheduledRun = TessalScheduledRunState::running(model.scheduledRun_);
            webAccess = model.host_.webAccess();
            // Leaving the bridge null is what withholds the tools: agentToolTable adds the Chrome
            // group only for a bridge that is set.
            if (!scheduledRun && chromeConnected) integrations.chromeBridge = model.chromeBridge_;
            if (model.readRenderedWebPage() && !scheduledRun)
                webAccess = std::make_shared<TessalRenderedFallbackWebAccess>(model.host_.webAccess(),
                                                                              model.readRenderedWebPage(), identity);
            // Only a request to work on the desktop gets the desktop tools: their
            // definitions alone would take a small local model's room for the task.
            if (!scheduledRun &&
                TessalAssistantRequestPolicy::classify(submission.draft.prompt, true, applicationNames) ==
                    TessalAssistantRequestKind::computerTask &&
                !model.handoff_->chatHandoffIntent(submission.draft.prompt)) {
                // Reached only for an interactive run whose prompt classifies as a desktop task
                // and holds no hand-off intent. A prompt that asks for a hand-off leaves `macWork`
                // null even if it also names an application.
                TessalMacWorkContext context{submission.draft.prompt, workspace->rootURL(),
                                             mode == ComposerMode::agent};
                integrations.macWork =
                    std::make_shared<const TessalMacWorkRun>(model.host_.makeMacWorkRun(context, identity, runToken));
            }
            // The hand-off tools only for a Work run the user follows.
            if (mode == ComposerMode::agent && !scheduledRun)
                handoffTools = model.handoff_->chatHandoffToolContext(identity);
            // Depends on neither the mode nor the schedule, unlike the tools above. The path goes
            // in quoted and labelled as data, so that a folder name is not read as part of the
            // user's request.
            if (const auto move = model.handoff_->conversationMoveDestination(submission.draft.prompt))
                moveNote = "Saved source folder for the user's move request (path data only): " +
                           TessalDevelopmentTaskText::quoted(move->workspacePath);
            model.foregroundRun_->beginDevelopment(identity);
            model.inspector_->beginDevelopmentOutput(identity.conversationID, model.chats_->selectedID());
            // The tab moves only when this response is the active one, so a run in another chat
            // does not change what the user is looking at.
            if (model.foregroundRun_->activeResponse() == identity)
                model.inspector_->setInspectorTab(ProjectInspectorTab::activity);
            model.recordActivity(TessalAppText::string("statusInspectingProject", "Inspecting the project"),
                                 workspace->rootURL().filename().string(), identity.conversationID, identity.messageID);
        }))
        return;

    const std::stop_token token = task::currentStopToken();
    // The remaining fields must be set before agentToolTable is called: its handlers copy
    // `integrations`, so a later change would not reach them.
    integrations.executor = executor;
    // The interpreter chosen in Settings → Plugins; a running task keeps the one it began with.
    integrations.office = std::make_shared<TessalOfficeTools>(
        *workspace,
        TessalOfficeConfiguration{UserDefaults::standard()->stringForKey("officePythonExecutable").value_or("")});
    integrations.context = {identity, scheduledRun};
    integrations.cancel = token;
    integrations.chrome = {identity, mode == ComposerMode::agent};
    // Asks the main thread and waits for the answer; a model that is gone counts as not owning the
    // response.
    integrations.ownsResponse = [weak, executor, identity, token] {
        return callOnMain<bool>(*executor, token, [weak, identity] {
            return weak && weak->agentRequests_->ownsInteractiveWorkResponse(identity);
        });
    };
    // Events go through one queue; its drain hands them over while the response is current.
    auto events =
        TessalTrackedRunEventQueue::create(executor, [weak, identity, token](std::vector<TessalTrackedRunEvent> batch) {
            // Checked once for each batch. False reports that the batch was not handed over,
            // because the model is gone or the response is no longer current.
            if (!weak || !weak->isResponseCurrent(identity, token)) return false;
            weak->workspace_->handleTrackedRunEvents(batch, identity.conversationID, identity.messageID);
            return true;
        });
    const Uuid generationID = identity.generationID;
    // Serves commands, file operations and the creation of folders. When the model cannot be
    // reached the reply is false, so a lost request counts as a refusal.
    const auto approve = [weak, executor, generationID](const CommandApproval& approval, OneShotReply<bool> reply) {
        // Read on each call, on the thread that asks and before the hop: inside the posted closure
        // the current token would not be the caller's.
        const std::stop_token cancel = task::currentStopToken();
        onMainOr(
            executor, weak,
            [approval, generationID, cancel, reply](TessalSendingModel& model) {
                model.agentRequests_->reviewDevelopmentCommand(approval, generationID, cancel, reply);
            },
            [reply] { reply(false); });
    };
    DevelopmentAgent agent(
        inference.provider, workspace,
        [weak, executor, generationID](const TessalUserInputRequest& request, std::stop_token withdrawn,
                                       OneShotReply<TessalUserInputResponse> reply) {
            // Here the fallback fails the reply with CancellationError, since a question has no
            // neutral answer in the way that false is one for an approval.
            onMainOr(
                executor, weak,
                [request, generationID, withdrawn, reply](TessalSendingModel& model) {
                    model.agentRequests_->requestDevelopmentUserInput(request, generationID, withdrawn, reply);
                },
                [reply] { reply.fail(std::make_exception_ptr(CancellationError())); });
        },
        [events](const TessalSubagentEvent& event) { events->push(event); });

    TessalDevelopmentSessionContext session;
    session.conversationID = identity.conversationID;
    session.responseID = identity.messageID;
    if (submission.compactedMemory) session.guidance.conversationSummary = submission.compactedMemory->content;
    session.guidance.skillContext = started.context.attachments.skillContext;
    // The folders go whole beside the conversation, never into its bounded tail.
    if (auto folders = TessalAttachmentsModel::folderAttachmentReferenceContext(started.context.history,
                                                                                started.context.previousContext))
        session.guidance.attachedFolders = TessalAttachmentsModel::boundedFolderAttachmentContext(
            *folders, TessalAttachmentsModel::folderAttachmentContextBudget());
    // The images come from the whole history, its last message included, whereas
    // agentConversationContext leaves that message out of the text because the prompt travels as
    // `parameters.goal`.
    for (const auto& message :
         TessalConversationRequestContext::developmentHistory(started.context.history, started.context.compaction))
        if (message.images)
            session.guidance.images.insert(session.guidance.images.end(), message.images->begin(),
                                           message.images->end());
    agent.configureSession(std::move(session));
    agent.configureCommandApproval(agentApprovalMode(approvalMode));
    // A scheduled run is given neither file-operation nor folder access, so these two hooks cannot
    // leave it waiting for a user's answer.
    if (!scheduledRun) {
        agent.configureFileOperationAccess(TessalDevelopmentFileOperationAccess(approve));
        const Uuid conversationID = identity.conversationID;
        agent.configureFolderAccess(TessalDevelopmentFolderAccess(
            [approve](const std::filesystem::path& folder, OneShotReply<bool> reply) {
                // A folder is approved like a command: its path takes the place of the command
                // text, and the createFolder action tells the two apart.
                approve(CommandApproval(folder.string(), folderCreationReason(),
                                        TessalDevelopmentApprovalAction::createFolder,
                                        TessalCommandReviewSource::classification),
                        std::move(reply));
            },
            [weak, executor, generationID, conversationID](std::shared_ptr<DevelopmentWorkspace> opened,
                                                           OneShotReply<std::monostate> reply) {
                // Adopting the folder changes the workspace model, so it happens on the main
                // thread; `opened` is shared, which keeps the workspace alive until then.
                onMainOr(
                    executor, weak,
                    [opened, generationID, conversationID, reply](TessalSendingModel& model) {
                        model.workspace_->adoptCreatedProject(opened, generationID, conversationID, reply);
                    },
                    [reply] { reply.fail(std::make_exception_ptr(CancellationError())); });
            }));
    }

    // A steerable run shares its inbox and skill tools with the queue's steering.
    std::shared_ptr<TessalSteeringInbox> steeringInbox;
    std::shared_ptr<TessalSkillResourceTools> skills;
    if (steering) {
        // An inbox of another type leaves `steeringInbox` null: the run then takes no steering
        // messages but still shares the skill tools.
        if (const auto port = std::dynamic_pointer_cast<TessalRunSteeringInbox>(steering->inbox))
            steeringInbox = port->inbox();
        // This cast is unchecked, so `steering->skills` must hold a TessalSkillResourceTools. It
        // is the object that runSendOperation filled with the loaded commands and catalog.
        skills = std::static_pointer_cast<TessalSkillResourceTools>(steering->skills);
    }
    // The table's handler calls through this pointer without a check, so a run with no shared
    // tools needs an instance of its own.
    if (!skills) skills = std::make_shared<TessalSkillResourceTools>();
    auto tools = agentToolTable(webAccess, skills, integrations);
    if (handoffTools)
        tools.set(TessalAgentToolTable::Group::chatHandoff,
                  {TessalChatHandoffTools::definitions(), &TessalChatHandoffTools::handles,
                   [weak, executor, token, context = *handoffTools](const DevelopmentToolCall& call) {
                       return callOnMain<DevelopmentExternalResult>(*executor, token, [weak, call, context] {
                           if (!weak) throw CancellationError();
                           return weak->handoff_->executeChatHandoffTool(call, context);
                       });
                   }});
    tools.set(TessalAgentToolTable::Group::linkedChat,
              TessalLinkedChats::toolEntry(linkedChats, executor, linkedChat, token));
    DevelopmentRunParameters parameters;
    parameters.goal = submission.draft.prompt;
    parameters.model = inference.model;
    // The agent is told not to choose a model: it runs with the name in the selection, which
    // runSendOperation passes on without calling routingChat.
    parameters.automaticModelSelection = false;
    parameters.effort = inference.effort;
    // Only Plan maps to the plan mode; any other mode that reaches this route, Chat included, runs
    // as agent.
    parameters.mode = mode == ComposerMode::plan ? DevelopmentMode::plan : DevelopmentMode::agent;
    parameters.conversationContext = agentConversationContext(started);
    if (moveNote) {
        std::string context = parameters.conversationContext.value_or("");
        // The empty line is added only between two texts: context `A` and note `N` give `A`, an
        // empty line and `N`, while an empty context gives `N` alone.
        parameters.conversationContext = context + (context.empty() ? "" : "\n\n") + *moveNote;
    }
    // The offered list is read from the table here and the executor below copies it, so a group
    // set later would be neither offered nor run.
    parameters.externalTools = tools.offeredTools();
    parameters.executeExternalTool = [tools](const DevelopmentToolCall& call) { return tools.execute(call); };
    parameters.onEvent = [events](const DevelopmentEvent& event) { events->push(event); };
    parameters.approveCommand = approve;
    parameters.quit = quitting;
    if (steeringInbox) {
        parameters.steeringInbox = steeringInbox;
        const Uuid conversationID = identity.conversationID;
        parameters.onSteeringApplied = [weak, executor, generationID,
                                        conversationID](const TessalSteeringMessage& message) {
            executor->post([weak, message, generationID, conversationID] {
                if (weak) weak->queue_->acknowledgeSteering(message, generationID, conversationID);
            });
        };
    }
    // Blocks the worker until the agent ends. If it throws, the finish below is not posted.
    const DevelopmentResult result = agent.run(std::move(parameters));

    // The finish: posted after every event, so the last drain has run before it.
    const auto provider = inference.provider;
    const std::string prompt = submission.draft.prompt;
    // The closure holds copies, because it can run after this function has returned. It tests only
    // that the model exists and passes the identity and token on for finishAgentRun to judge the
    // rest.
    executor->post([weak, identity, token, result, mode, provider, prompt] {
        if (weak) weak->finishAgentRun(identity, token, result, mode, provider, prompt, true);
    });
}

}  // namespace tessal
