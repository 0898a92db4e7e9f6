// The send pipeline: the draft's checks, the submission, the response start and the run
// operation, which runs on the generation's worker and writes only in main-thread slices.

#include <QPointer>
#include <algorithm>
#include <cassert>
#include <iterator>

#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "ModelDomain/Providers/TessalChatInference.h"
#include "Platform/Date.h"
#include "Platform/FreedMemory.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/TessalStatusText.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"
#include "TessalApp/Attachments/TessalAttachmentsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalScreenshotErrorPresentation.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Handoff/TessalHandoffModel.h"
#include "TessalApp/LinkedChats/TessalLinkedChats.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalApp/Sending/TessalConversationInferenceSelection.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Skills/TessalSkillCommands.h"
#include "TessalCore/Skills/TessalSkillResourceTools.h"
#include "TessalCore/Steering/TessalSteeringInbox.h"
#include "TessalCore/Web/TessalAssistantRequestKind.h"
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"

namespace tessal {
namespace {

constexpr std::size_t kPromptByteLimit = 12'000;
constexpr std::size_t kAnalysisLimit = 24'000;
constexpr std::size_t kImageBytes = 4'096;
const char* const kTaskAttachmentName = "task-description.txt";

std::string modeName(ComposerMode mode) {
    switch (mode) {
        case ComposerMode::agent:
            return TessalAppText::string("workspaceAgent", "Agent");
        case ComposerMode::plan:
            return TessalAppText::string("workspacePlan", "Plan");
        case ComposerMode::chat:
            return TessalAppText::string("workspaceChat", "Chat");
    }
    return {};
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (const auto& part : parts) {
        if (!result.empty()) result += separator;
        result += part;
    }
    return result;
}

// A message as a chat request reads it: its sender, text and images, and its id, under
// which its attached context is kept. Its activity log and suggestions stay in the chat:
// a long chat's replies each hold a log that the request never sends.
ChatMessage requestMessage(const ChatMessage& message) {
    ChatMessage copy(message.id, message.role, message.content);
    copy.images = message.images;
    copy.developmentTaskFilename = message.developmentTaskFilename;
    copy.capturedImages = message.capturedImages;
    copy.parentResponseID = message.parentResponseID;
    return copy;
}

// The request-context line of an activity: mode, connection, where it runs.
std::string requestContextLine(const std::string& mode, const std::string& connection, const std::string& location) {
    return TessalStatusText::requestContext(mode, connection, location);
}

}  // namespace

void TessalSendingModel::sendQueued(const std::string& prompt) {
    promptOverride_ = prompt;
    send();
    promptOverride_.reset();
}

std::optional<std::string> TessalSendingModel::developmentTaskFilename(const std::string& prompt) const {
    if (composer_->mode() == ComposerMode::chat || !workspaceState_->developmentWorkspace) return std::nullopt;
    if (TessalDevelopmentTaskLimits::requiresTextAttachment(prompt)) return std::string(kTaskAttachmentName);
    return std::nullopt;
}

std::string TessalSendingModel::conversationDraftPrompt() const {
    std::string trimmed = text::trimmed(sendDraft());
    if (developmentTaskFilename(trimmed)) return sendDraft();
    return trimmed;
}

std::optional<std::string> TessalSendingModel::conversationPromptLengthError(const std::string& prompt,
                                                                             const std::string& fallback) const {
    if (prompt.size() <= kPromptByteLimit) return std::nullopt;
    if (!developmentTaskFilename(prompt)) return fallback;
    if (prompt.size() > TessalDevelopmentTaskLimits::maximumGoalBytes) {
        const auto kilobytes = static_cast<std::int64_t>(TessalDevelopmentTaskLimits::maximumGoalBytes / 1000);
        // A number argument is written in the interface language's locale.
        return TessalAppText::bundle().format("statusDevelopmentTaskTooLarge",
                                              "The task description is too large. Use up to %@ KB of text.",
                                              {kilobytes});
    }
    return std::nullopt;
}

std::optional<TessalConversationSubmission> TessalSendingModel::prepareConversationSubmission() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const std::string enteredPrompt = conversationDraftPrompt();
    std::vector<TessalImageAttachment> images = composerAttachments_->screenshotDraft().images;
    const std::string folderContext =
        TessalAttachmentsModel::folderAttachmentContext(composerAttachments_->folderAttachmentDraft().folders);
    std::string prompt = enteredPrompt;
    if (prompt.empty() && !composerAttachments_->folderAttachmentDraft().folders.empty())
        prompt = TessalAttachmentsModel::folderAttachmentAnalysisPrompt();
    else if (prompt.empty())
        prompt = TessalAppText::string("screenshotAnalysisPrompt",
                                       "Analyze the attached screenshots. Describe what is visible, identify any "
                                       "interface issues, and suggest useful improvements.");
    const auto command = TessalConversationCompactionCommand::parse(prompt);
    if (command && composerAttachments_->hasDrafts()) {
        statusLines_->setErrorMessage(TessalShownText::key(
            "compactionAttachments",
            "Remove unsent attachments before running /compact. Your attachments are still in the draft."));
        return std::nullopt;
    }
    const auto* selected = chats_->selected();
    std::optional<ChatMessage> compactedMemory;
    if (selected)
        compactedMemory =
            TessalConversationRequestContext::compactionReference(selected->messages, selected->compaction);
    const std::size_t systemPromptSize = TessalConversationRequestContext::chatSystemPrompt().size();
    const auto imagesTooLarge = [] {
        return TessalShownText::key("screenshotPromptTooLong",
                                    "This message and its images exceed the analysis context limit. Shorten the "
                                    "message or attach fewer images; your draft is preserved.");
    };
    const std::size_t memoryBytes = compactedMemory ? compactedMemory->content.size() : 0;
    const std::size_t folderCost = systemPromptSize + prompt.size() + folderContext.size() + 400 + memoryBytes;
    if (!folderContext.empty() && folderCost + kImageBytes * images.size() > kAnalysisLimit) {
        // Folders that fit without the images are not what is too large.
        statusLines_->setErrorMessage(
            !images.empty() && folderCost <= kAnalysisLimit
                ? imagesTooLarge()
                : TessalFolderAttachmentDraftError(TessalFolderAttachmentDraftError::Kind::contextTooLarge).message());
        return std::nullopt;
    }
    if (!command && compactedMemory &&
        systemPromptSize + prompt.size() + memoryBytes + 200 + kImageBytes * images.size() > kAnalysisLimit) {
        statusLines_->setErrorMessage(TessalShownText::key(
            "compactionContextFull",
            "This message and the saved summary exceed the context limit. Shorten the message or start a new chat."));
        return std::nullopt;
    }
    if (!images.empty() && systemPromptSize + prompt.size() + 80 + kImageBytes * images.size() > kAnalysisLimit) {
        statusLines_->setErrorMessage(imagesTooLarge());
        return std::nullopt;
    }
    // The refusal's text is looked up only for a prompt that may need it.
    if (auto error =
            prompt.size() <= kPromptByteLimit
                ? std::nullopt
                : conversationPromptLengthError(
                      prompt, TessalAppText::string("statusMessageTooLong",
                                                    "This message is too long for the local context window. Keep it "
                                                    "under 12 KB, or include a selected project file instead."))) {
        statusLines_->setErrorMessage(std::move(error));
        return std::nullopt;
    }
    if (foregroundRun_->isGenerating()) {
        queue_->queueDraft(prompt);
        return std::nullopt;
    }
    TessalConversationSubmission submission;
    submission.draft = {enteredPrompt, prompt, images, folderContext};
    if (command) {
        try {
            submission.compaction = TessalConversationCompactionSubmission{*command, prepareCompaction(*command)};
        } catch (...) {
            statusLines_->setErrorMessage(TessalShownText::made([failure = std::current_exception()] {
                return TessalScreenshotErrorPresentation::description(failure);
            }));
            return std::nullopt;
        }
    }
    submission.compactedMemory = std::move(compactedMemory);
    return submission;
}

std::optional<TessalStartedConversationResponse> TessalSendingModel::beginConversationResponse(
    const TessalConversationSubmission& submission, bool tellViews, bool chatRequest) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // A chat whose reply runs in the background cannot start another one: `begin` would
    // refuse it, and the messages appended here would stay "working" for good.
    if (foregroundRun_->isGenerating() || (chats_->selectedID() && foregroundRun_->response(*chats_->selectedID())))
        return std::nullopt;
    composer_->cancelQueuedMessageDrainTask();
    followUpQuestions_->cancel();
    if (tellViews) clearSentDraft();
    const std::string& prompt = submission.draft.prompt;
    const Date now = Date::now();
    if (!chats_->selectedID()) {
        Conversation created;
        created.id = Uuid::random();
        created.title = initialConversationTitle(prompt);
        created.updatedAt = now;
        // A chat belongs to the project open for it, the one that gives it its context; a
        // folder whose open failed stays chosen without being one.
        if (workspaceState_->workspace && workspaceState_->workspaceURL()) {
            created.workspacePath = workspaceState_->workspaceURL()->string();
            created.projectPath = workspaceState_->activeProjectPath();
        }
        created.mode = std::string(toRaw(composer_->mode()));
        host_.openNewChat(created);
    }
    auto* found = chats_->edit(*chats_->selectedID());
    if (!found) return std::nullopt;
    // Only a compaction is undone when its save fails; an ordinary send keeps no copy.
    const auto saved = submission.compaction ? std::optional<Conversation>(*found) : std::nullopt;
    const auto previousCompaction = found->compaction;
    ChatMessage user = ChatMessage::make(TessalChatMessageRole::user, prompt, submission.draft.images);
    user.developmentTaskFilename = developmentTaskFilename(prompt);
    composerAttachments_->resetScreenshotDraft();
    composerAttachments_->resetFolderAttachmentDraft();
    found->messages.push_back(user);
    // A chat request reads its newest turns only: copying the others would hold the send's
    // key for a millisecond in a chat of a thousand messages. A summary's reference is
    // looked up among all of them, so a chat with one takes them all.
    const bool bounded =
        chatRequest && !TessalConversationRequestContext::compactionReference(found->messages, found->compaction);
    std::vector<ChatMessage> history;
    if (bounded) {
        const auto firstSent =
            found->messages.begin() +
            static_cast<std::ptrdiff_t>(TessalConversationRequestContext::boundedHistoryStart(found->messages));
        history.reserve(static_cast<std::size_t>(found->messages.end() - firstSent));
        std::transform(firstSent, found->messages.end(), std::back_inserter(history), requestMessage);
    } else {
        history = found->messages;
    }

    const auto linkedChatContext = linkedChats_->referenceContext(prompt, std::nullopt);
    std::vector<std::string> attachedParts;
    if (!submission.draft.folderContext.empty()) attachedParts.push_back(submission.draft.folderContext);
    if (linkedChatContext && !linkedChatContext->empty()) attachedParts.push_back(*linkedChatContext);
    const std::string attachedContext = joined(attachedParts, "\n\n");
    auto contextMap = found->contextByMessageID.value_or(std::map<std::string, std::string>{});
    if (!attachedContext.empty()) {
        contextMap[user.id.text()] = attachedContext;
        found->contextByMessageID = contextMap;
    }

    ResponseActivity activity(now);
    activity.record(submission.compaction
                        ? TessalAppText::string("compactionPreparing", "Compacting conversation context…")
                        : TessalAppText::string("statusPreparingRequest", "Preparing the request"),
                    requestContextLine(modeName(composer_->mode()), modelSelection_->activeConnectionName(),
                                       modelSelection_->inferenceLocationLabel()),
                    ResponseActivity::Entry::Kind::status, now);
    ChatMessage assistant(Uuid::random(), TessalChatMessageRole::assistant, std::string(), std::move(activity));
    found->messages.push_back(assistant);
    found->updatedAt = now;
    found->mode = std::string(toRaw(composer_->mode()));
    const Uuid conversationID = found->id;
    const TessalResponseIdentity identity{Uuid::random(), conversationID, assistant.id};

    // Every save is written on a worker at once, as a reply's end is: the user's words
    // reach the disk without the reply waiting for it. A compaction does not start while
    // the history takes no writes; an ordinary message goes on whatever the save gives.
    // Its run begins before its rows are announced, so that the transcript builds them
    // once, already live, instead of building a settled reply and rebuilding it live; the
    // run's start tells the rows that were there before. A caller that tells the views
    // itself starts the run next: the run's observers hear of it once its work is on its
    // way, so that their bindings do not hold up the request.
    const auto telling = tellViews ? TessalForegroundRun::Telling::atOnce : TessalForegroundRun::Telling::onceStarted;
    if (!submission.compaction) {
        foregroundRun_->begin(identity, modelSelection_->activeConnectionID(), telling);
        if (tellViews) chats_->announce(conversationID);
        if (!chatRequest) history_->saveInBackground(false);
    } else {
        chats_->announce(conversationID);
        if (!chats_->save()) {
            if (auto* again = chats_->edit(conversationID)) *again = *saved;
            chats_->announce(conversationID);
            // Uncleared when the caller tells the views itself.
            if (tellViews && !promptOverride_) composer_->setDraft(submission.draft.enteredPrompt);
            return std::nullopt;
        }
        foregroundRun_->begin(identity, modelSelection_->activeConnectionID(), telling);
    }
    assert(foregroundRun_->owns(identity));
    TessalStartedConversationResponse started;
    started.identity = identity;
    started.userMessageID = user.id;
    started.context.history = std::move(history);
    started.context.previousContext = std::move(contextMap);
    started.context.attachments = {attachedContext, linkedChatContext};
    started.context.compaction = previousCompaction;
    return started;
}

void TessalSendingModel::clearSentDraft() {
    if (!promptOverride_) composer_->setDraft({});
    statusLines_->setError(std::nullopt);
    statusLines_->setStatus(std::nullopt);
}

void TessalSendingModel::send() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (host_.routeChatHandoffIfRequested()) return;
    if (!conversations_->canSend(sendDraft())) {
        // Refused for a reason of the gate: the line gives up any other status and says why.
        if (conversations_->sendRefusal()) statusLines_->setStatus(std::nullopt);
        return;
    }
    // A spoken turn is sent through here and keeps its conversation running.
    const bool voiceTurn = voice_->isSendingTurn;
    if (!voiceTurn) voice_->end(true);
    if (composer_->isEditingQueuedMessage()) {
        queue_->saveQueuedMessageEdit();
        return;
    }
    auto provider = modelSelection_->activeProvider();
    if (!provider) return;
    auto submission = prepareConversationSubmission();
    if (!submission) return;
    // With a development workspace open and a mode other than Chat the request is an
    // agent run.
    const ComposerMode mode = composer_->mode();
    const bool compaction = submission->compaction.has_value();
    const bool agentMode = workspaceState_->developmentWorkspace && mode != ComposerMode::chat;
    // A chat request's message is saved here, once the request has left; any other's as its
    // response begins.
    const bool chatRequest = !compaction && !agentMode;
    auto started = beginConversationResponse(*submission, false, chatRequest);
    if (!started) return;
    // Work and Plan go to the model Auto would use when the stored one is not installed; a
    // chat is routed from the stored preference when it runs.
    const std::string inUse = composer_->mode() == ComposerMode::chat
                                  ? std::string()
                                  : modelSelection_->modelInUse(false, composer_->effort());
    const TessalConversationInferenceSelection inference{
        provider, inUse.empty() ? modelSelection_->selectedModel() : inUse, composer_->effort()};
    const bool forcedConversation = forceChatNextSend_;
    forceChatNextSend_ = false;
    std::optional<TessalConversationProjectRun> agentRun;
    if (agentMode)
        agentRun = TessalConversationProjectRun{workspaceState_->developmentWorkspace, workspaceState_->workspaceURL()};
    // A plain chat request that needs the web is answered from web evidence; one that asks
    // for work on the desktop goes to the automation centre, and so does a project's
    // while a scheduled task runs (the task's agent gets no desktop tools). Requests with
    // images, a folder context or a skill command stay as they are.
    auto requestKind = TessalAssistantRequestKind::standard;
    // Any image in the chat, not only in the turns the request takes.
    const Conversation* sentChat = chats_->find(started->identity.conversationID);
    const bool historyHasImages =
        sentChat && std::any_of(sentChat->messages.begin(), sentChat->messages.end(),
                                [](const ChatMessage& message) { return message.images && !message.images->empty(); });
    const std::string& prompt = submission->draft.prompt;
    if (computerWork_->automaticRequestRouting() && !compaction && !forcedConversation && !historyHasImages &&
        submission->draft.images.empty() && submission->draft.folderContext.empty() &&
        prompt.size() <= kPromptByteLimit) {
        // The names a worker last read, read again for the next request; a request to hand
        // this chat over is never desktop work.
        const auto names = TessalInstalledApplicationNames::known();
        TessalInstalledApplicationNames::refresh();
        if (!agentRun)
            requestKind = TessalAssistantRequestPolicy::classify(prompt, false, *names);
        else if (TessalScheduledRunState::running(scheduledRun_) &&
                 TessalAssistantRequestPolicy::classify(prompt, true, *names) ==
                     TessalAssistantRequestKind::computerTask)
            requestKind = TessalAssistantRequestKind::computerTask;
        if (requestKind == TessalAssistantRequestKind::computerTask && handoff_->chatHandoffIntent(prompt))
            requestKind = TessalAssistantRequestKind::standard;
    }
    const bool computerHandOff =
        requestKind == TessalAssistantRequestKind::computerTask && mode != ComposerMode::plan &&
        (!agentRun || TessalScheduledRunState::running(scheduledRun_)) && !TessalSkillCommands::mightInvoke(prompt);
    // The run operation hands off exactly the requests that keep this kind.
    if (!computerHandOff && requestKind == TessalAssistantRequestKind::computerTask)
        requestKind = TessalAssistantRequestKind::standard;
    TessalForegroundRunRoute route = (voiceTurn && (compaction || !agentRun)) || computerHandOff
                                         ? TessalForegroundRunRoute::foregroundOnly()
                                         : TessalForegroundRunRoute::backgroundCapable();
    if (!compaction && !computerHandOff && agentRun) {
        // The queue hands messages to this inbox; the agent drains it between its steps.
        auto steering = std::make_shared<TessalForegroundSteering>();
        steering->inbox = std::make_shared<TessalRunSteeringInbox>(std::make_shared<TessalSteeringInbox>());
        steering->skills = std::make_shared<TessalSkillResourceTools>();
        route = TessalForegroundRunRoute::steerableDevelopment(std::move(steering));
    }
    const TessalResponseIdentity identity = started->identity;
    Run run{QPointer<TessalSendingModel>(this), executor_, foregroundRun_};
    // Moved, not copied: the history snapshot is the chat's every message.
    auto operation = [run, started = std::move(*started), submission = std::move(*submission), inference, mode,
                      agentRun, requestKind, location = modelSelection_->inferenceLocation(),
                      models = modelSelection_->automaticModelSelection()
                                   ? std::optional<std::vector<LocalModel>>(modelSelection_->models())
                                   : std::nullopt,
                      workspace = workspaceState_->workspace] {
        runSendOperation(run, started, submission, inference, mode, location, models, workspace, agentRun, requestKind);
        // The request's encoding and the reply's reading are freed on this worker now.
        freed_memory::returnToSystem();
    };
    foregroundRun_->start(identity, route, std::move(operation));
    // The request has left; only now is the message saved (on a worker, the snapshot taken
    // here), the draft and the last status cleared, and do the views build the new rows (in
    // a new chat the whole transcript), so that none of this lies on the request's road.
    if (chatRequest) history_->saveInBackground(false);
    clearSentDraft();
    if (!compaction) chats_->announce(identity.conversationID);
}

}  // namespace tessal
