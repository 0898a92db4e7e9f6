/*
 * Answers what the foreground chat allows at the moment, such as sending, changing mode or opening
 * another chat, and carries out the new chat, mode and unread operations. The answers come from
 * the collaborators' state and the host's gates; the refusal methods give a reason, and an empty
 * optional means no objection. Signals from the collaborators reach inputChanged or refresh, which
 * work the values out again through current and emit their change signals. Two flags,
 * newChatHeldInChat_ and newChatModeChosen_, decide whether an unsent chat's mode may still follow
 * its project.
 */
#include "TessalApp/Conversations/TessalConversationsModel.h"

#include <QPointer>
#include <algorithm>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Attachments/TessalUnsentWork.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalApp/Workspace/TessalWorkspaceText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

namespace tessal {

// The shown count and selection start from the chat list's present state, so the first signal that
// changes neither stays silent. They read with_, which must therefore be declared before them in
// the class; the collaborators parameter is already moved from by then.
TessalConversationsModel::TessalConversationsModel(TessalConversationsHost& host, Collaborators collaborators,
                                                   QObject* parent)
    : QObject(parent),
      host_(host),
      with_(std::move(collaborators)),
      shownCount_(with_.chats->count()),
      shownSelectedID_(with_.chats->selectedID()) {
    // Each announced only when it changed.
    connect(with_.chats, &TessalChatList::changed, this, [this] {
        if (with_.chats->count() == shownCount_) return;
        shownCount_ = with_.chats->count();
        emit countChanged();
    });
    connect(with_.chats, &TessalChatList::selectionChanged, this, [this] {
        if (with_.chats->selectedID() == shownSelectedID_) return;
        shownSelectedID_ = with_.chats->selectedID();
        emit selectedIDChanged();
    });
    connect(with_.history, &TessalHistorySaves::writableChanged, this, &TessalConversationsModel::refresh);
    // What the send and mode gates read (the host's project binding reads the sidebar and
    // the workspace; its follow-up gate the run and the chats).
    const auto follow = [this](auto* source, auto signal) {
        // Connected with this as context, so Qt drops the connection when the model is destroyed.
        connect(source, signal, this, &TessalConversationsModel::inputChanged);
    };
    follow(with_.chats, &TessalChatList::changed);
    follow(with_.chats, &TessalChatList::selectionChanged);
    follow(with_.quitState, &TessalQuitState::quitStarted);
    follow(with_.composer, &TessalComposerModel::changed);
    for (const auto signal :
         {&TessalComposerAttachmentState::changed, &TessalComposerAttachmentState::foldersChanged,
          &TessalComposerAttachmentState::imagesChanged, &TessalComposerAttachmentState::importingChanged,
          &TessalComposerAttachmentState::attachedFilesChanged,
          &TessalComposerAttachmentState::pendingAttachmentsChanged})
        follow(with_.attachments, signal);
    follow(with_.workspace, &TessalWorkspaceState::changed);
    follow(with_.workspace, &TessalWorkspaceState::developmentWorkspaceChanged);
    follow(with_.sidebar, &TessalSidebarState::changed);
    follow(with_.modelSelection, &TessalModelSelectionModel::changed);
    follow(with_.modelDownloads, &TessalModelDownloads::activeChanged);
    follow(with_.computerWork, &TessalAgentToolsModel::changed);
    // The scheduled run is the one collaborator tested for null here. The gates hand the pointer
    // itself to TessalScheduledRunState::running instead of dereferencing it.
    if (with_.scheduledRun) follow(with_.scheduledRun, &TessalScheduledRunState::changed);
    // This subscription is not a Qt connection and does not end with the model by itself. The
    // QPointer turns null when the model is destroyed, and a later call then does nothing.
    with_.foregroundRun->subscribe([weak = QPointer(this)](auto) {
        if (weak) weak->inputChanged();
    });
    // Why nothing can be sent repeats the standing notice, in the language of the moment.
    connect(with_.statusLines, &TessalStatusLines::statusChanged, this, &TessalConversationsModel::refresh);
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this,
            &TessalConversationsModel::refresh);
    // The hold of a new chat in Chat: a chat selected or another mode ends it, a project
    // opened on the unsent chat brings Work back.
    connect(with_.chats, &TessalChatList::selectionChanged, this, [this] {
        if (with_.chats->selectedID()) newChatHeldInChat_ = false;
    });
    connect(with_.composer, &TessalComposerModel::changed, this, [this] {
        if (with_.composer->mode() != ComposerMode::chat) newChatHeldInChat_ = false;
    });
    connect(with_.workspace, &TessalWorkspaceState::developmentWorkspaceChanged, this,
            &TessalConversationsModel::releaseNewChatMode);
    connect(with_.workspace, &TessalWorkspaceState::changed, this,
            &TessalConversationsModel::holdNewChatWithoutItsProject);
}

// Refreshes first, so that a listener of gateInputChanged finds the announced values already
// brought up to date. The sources connected straight to refresh (history, standing notice,
// language) do not emit gateInputChanged.
void TessalConversationsModel::inputChanged() {
    refresh();
    emit gateInputChanged();
}

int TessalConversationsModel::count() const { return with_.chats->count(); }

QString TessalConversationsModel::selectedID() const { return with_.chats->selectedIDText(); }

const Conversation* TessalConversationsModel::selectedChat() const { return with_.chats->selected(); }

// None when no chat is selected, when the chat has no stored mode, or when the stored text names
// no known mode.
std::optional<ComposerMode> TessalConversationsModel::restoredMode() const {
    const auto* selected = selectedChat();
    return selected && selected->mode ? composerModeFromRaw(*selected->mode) : std::nullopt;
}

// Gates.

bool TessalConversationsModel::isConversationModeLocked() const {
    // The first user message locks the mode. An unsent chat, or one that holds messages of other
    // roles alone, can still change it.
    const auto* selected = selectedChat();
    if (!selected) return false;
    return std::any_of(selected->messages.begin(), selected->messages.end(),
                       [](const ChatMessage& message) { return message.role == "user"; });
}

bool TessalConversationsModel::isChatModeCompatible(ComposerMode mode) const {
    if (!isConversationModeLocked()) return true;
    // Only the side of the line between Chat and the other modes counts, and a locked chat without
    // a readable mode counts as Agent. So for a stored mode of Chat, asking for Agent compares
    // false with true and is refused, while a chat with no stored mode accepts Agent.
    const ComposerMode restored = restoredMode().value_or(ComposerMode::agent);
    return (mode == ComposerMode::chat) == (restored == ComposerMode::chat);
}

bool TessalConversationsModel::canRunInSelectedConversation(ComposerMode mode) const {
    // Chat mode does not touch the project, so it passes before the project's state is looked at.
    // For the rest, development work on an open folder belongs to one conversation: while chat A's
    // response runs, chat B is refused, and so is an unsent chat, which has no id to match.
    if (mode == ComposerMode::chat) return true;
    if (!with_.workspace->workspaceURL()) return true;
    if (with_.foregroundRun->isStoppingDevelopment()) return false;
    const auto development = with_.foregroundRun->developmentResponse();
    if (!development) return true;
    const auto selected = with_.chats->selectedID();
    return selected && development->conversationID == *selected;
}

bool TessalConversationsModel::canMoveChatToProject() const {
    return with_.composer->mode() == ComposerMode::agent && with_.workspace->developmentWorkspace &&
           !TessalScheduledRunState::running(with_.scheduledRun);
}

// Whether the window may leave its present chat: no reply, development stop, computer work,
// planning, pending goal or scheduled run may be under way. canOpenSideChatInMain adds the checks
// that depend on the target chat and on unsent work.
bool TessalConversationsModel::canTransitionForegroundConversation() const {
    const auto& run = *with_.foregroundRun;
    if (run.isGenerating() || run.isStoppingDevelopment()) return false;
    const auto& work = *with_.computerWork;
    if (work.isComputerWorkActive() || work.isPlanningControls() || work.pendingAgentGoal()) return false;
    if (TessalScheduledRunState::running(with_.scheduledRun)) return false;
    return true;
}

bool TessalConversationsModel::canOpenSideChatInMain(const Uuid& id) const {
    if (with_.quitState->isQuitting() || with_.sidebar->sidebarOrganization().isConversationArchived(id)) return false;
    if (!with_.chats->find(id)) return false;
    // The selected chat is already in the main window, so nothing is left behind and the voice,
    // run and composer checks below do not apply. Quitting, archiving and a missing chat have
    // refused before this point.
    if (with_.chats->selectedID() == id) return true;
    if (with_.voice->phase() != TessalVoicePhase::idle || !canTransitionForegroundConversation()) return false;
    if (host_.isSideChatAnswering(id)) return false;
    // Switching would drop what the composer holds for the selected chat.
    if (composerHoldsUnsentWork(*with_.composer, *with_.attachments, selectedChat(), host_.isImportingAttachments()))
        return false;
    return !with_.workspace->isLoadingWorkspace();
}

// The gate's reasons, the wider first: what holds every chat (the quit, the connection,
// the models) comes before what holds this chat, its mode or its project.
std::optional<TessalSendRefusal> TessalConversationsModel::chatMessageRefusal(ComposerMode mode) const {
    using Reason = TessalSendRefusalReason;
    // The first check that objects gives the reason, so moving a check changes what the user reads
    // even where sending stays refused.
    if (with_.quitState->isQuitting()) return TessalSendRefusal::of(Reason::quitting);
    // No side chats yet: nothing streams beside the selected chat.
    if (auto refusal = connectionRefusal()) return refusal;
    // Every mode is available with every connection until model features land.
    if (auto refusal = modelRefusal(mode)) return refusal;
    if (!isChatModeCompatible(mode)) return TessalSendRefusal::of(Reason::modeLocked);
    // canRunInSelectedConversation fails for two causes, a stop in progress and a response in
    // another chat. The stop is asked for again here to tell them apart.
    if (!canRunInSelectedConversation(mode))
        return TessalSendRefusal::of(with_.foregroundRun->isStoppingDevelopment() ? Reason::stoppingTask
                                                                                  : Reason::projectInUse);
    const auto& workspace = *with_.workspace;
    // An open project is not enough for Agent: it must also be the one the selected chat belongs
    // to. projectRefusal then finds out which part is missing.
    if (mode == ComposerMode::agent && (!workspace.developmentWorkspace || !host_.selectedProjectBindingMatches()))
        return projectRefusal();
    if (with_.computerWork->isComputerWorkActive() || with_.computerWork->isPlanningControls())
        return TessalSendRefusal::of(Reason::computerWork);
    // A running reply refuses only when the message cannot wait in the queue. When it can, the
    // checks below still apply, so a pending attachment holds a follow-up back as well.
    if (with_.foregroundRun->isGenerating() && !host_.canQueueFollowUp()) return runningWorkRefusal();
    if (mode != ComposerMode::chat && workspace.workspaceURL() && !host_.selectedProjectSourceFolderIsAttached())
        return TessalSendRefusal::of(Reason::sourceFolderRemoved);
    // An attachment still pending would miss the message, so sending waits until the list is
    // empty.
    if (!with_.attachments->pendingAttachments.empty()) return TessalSendRefusal::of(Reason::attachmentsPending);
    // No attachment imports or attachment drafts exist yet.
    if (workspace.isLoadingWorkspace()) return TessalSendRefusal::of(Reason::projectOpening);
    return std::nullopt;
}

std::optional<TessalSendRefusal> TessalConversationsModel::connectionRefusal() const {
    using Reason = TessalSendRefusalReason;
    const auto& selection = *with_.modelSelection;
    if (selection.connectionOperationInProgress()) return TessalSendRefusal::of(Reason::connectionChanging);
    if (!selection.activeProvider()) return TessalSendRefusal::of(Reason::connectionNotReady);
    // Past this point there is a provider but no connection. A standing notice therefore does not
    // hold back a connected chat.
    if (selection.isConnected()) return std::nullopt;
    TessalSendRefusalFacts facts;
    facts.name = selection.activeConnectionName();
    facts.builtinConnection = selection.isBuiltinConnection();
    // What the engine's start or the refresh found missing is said as they said it.
    if (const auto& notice = with_.statusLines->standingNotice()) {
        facts.notice = notice;
        facts.noticeOffersModels = with_.statusLines->statusOffersModels();
        return TessalSendRefusal::of(Reason::connectionAbsent, facts);
    }
    // Comes after the standing notice on purpose: while the engine starts with a notice on show,
    // the notice is the reason given.
    if (selection.isStarting()) return TessalSendRefusal::of(Reason::engineStarting);
    return TessalSendRefusal::of(Reason::notConnected, facts);
}

std::optional<TessalSendRefusal> TessalConversationsModel::modelRefusal(ComposerMode mode) const {
    using Reason = TessalSendRefusalReason;
    const auto& downloads = *with_.modelDownloads;
    // A transfer refuses before the installed models are looked at, so it holds messages back even
    // when the mode's model is ready to answer.
    if (downloads.hasActiveTransfer()) {
        TessalSendRefusalFacts facts;
        facts.name = downloads.activeTag().toStdString();
        facts.importing = downloads.activeIsImport();
        return TessalSendRefusal::of(Reason::modelTransfer, facts);
    }
    // A chat goes to the model Auto chooses when it is sent; other modes to the chosen one.
    const bool forChat = mode == ComposerMode::chat;
    const auto& selection = *with_.modelSelection;
    if (selection.hasModelToAnswer(forChat)) return std::nullopt;
    TessalSendRefusalFacts facts;
    // Auto says what to download or choose for the mode, also with nothing installed.
    if (selection.routesChats()) {
        const QString problem =
            forChat ? selection.automaticChatModelProblemText() : selection.automaticModelProblemText();
        // An empty problem text leaves the notice unset, and the refusal goes out with its reason
        // alone.
        if (!problem.isEmpty()) facts.notice = TessalShownText(problem.toStdString());
        return TessalSendRefusal::of(Reason::noAutomaticModel, facts);
    }
    // From here Auto is off, and the three cases narrow down: no model at all, models but none
    // chosen, and a chosen name that cannot answer. The last one needs both tests above it to have
    // failed, so its name is not empty.
    if (selection.models().empty()) return TessalSendRefusal::of(Reason::noModelInstalled);
    if (selection.selectedModel().empty()) return TessalSendRefusal::of(Reason::noModelChosen);
    facts.name = selection.selectedModel();
    facts.builtinConnection = selection.isBuiltinConnection();
    return TessalSendRefusal::of(Reason::chosenModelMissing, facts);
}

// Returns a reason on every path, although the type is optional. The caller asks only after
// finding Agent without an open project or with one that does not match the chat, so there is
// something to explain.
std::optional<TessalSendRefusal> TessalConversationsModel::projectRefusal() const {
    using Reason = TessalSendRefusalReason;
    const auto& workspace = *with_.workspace;
    if (!workspace.workspaceURL()) {
        // A chat of a project whose folder is not open: its source folder was taken away.
        const auto* selected = selectedChat();
        if (selected && selected->workspacePath)
            return TessalSendRefusal::of(host_.selectedProjectSourceFolderIsAttached() ? Reason::chatProjectNotOpen
                                                                                       : Reason::sourceFolderRemoved);
        return TessalSendRefusal::of(Reason::noProject);
    }
    if (workspace.isLoadingWorkspace()) return TessalSendRefusal::of(Reason::projectOpening);
    // The folder is chosen but not open, and nothing is loading. A recorded error means the
    // attempt failed; without one the project has simply not been opened.
    if (!workspace.developmentWorkspace)
        return TessalSendRefusal::of(workspace.workspaceOpeningError ? Reason::projectUnavailable
                                                                     : Reason::projectNotOpen);
    // A project is open here, so what failed is the match with the selected chat: either its
    // source folder is gone, or the chat belongs to a project that is not open.
    return TessalSendRefusal::of(host_.selectedProjectSourceFolderIsAttached() ? Reason::chatProjectNotOpen
                                                                               : Reason::sourceFolderRemoved);
}

std::optional<TessalSendRefusal> TessalConversationsModel::runningWorkRefusal() const {
    // What keeps a follow-up from the queue while a reply runs.
    using Reason = TessalSendRefusalReason;
    // Also returns a reason on every path. The special causes come first because a plain running
    // reply is what remains when none of them holds.
    if (with_.foregroundRun->isStoppingDevelopment()) return TessalSendRefusal::of(Reason::stoppingTask);
    if (with_.computerWork->isComputerWorkActive()) return TessalSendRefusal::of(Reason::computerWork);
    if (TessalScheduledRunState::running(with_.scheduledRun)) return TessalSendRefusal::of(Reason::scheduledTask);
    return TessalSendRefusal::of(Reason::replyRunning);
}

bool TessalConversationsModel::canAcceptCompactionCommand() const {
    // The compaction gate of the send path: while a response runs, the command queues
    // like any follow-up; otherwise a chat that can take a message in its mode.
    if (with_.foregroundRun->isGenerating()) return host_.canQueueFollowUp();
    return canAcceptChatMessage(with_.composer->mode());
}

std::optional<TessalSendRefusal> TessalConversationsModel::sendRefusal() const {
    const auto& composer = *with_.composer;
    // An edited queued message goes back to the queue instead of starting a reply, so the
    // connection, model and project checks are skipped and only quitting refuses.
    if (composer.isEditingQueuedMessage())
        return with_.quitState->isQuitting() ? std::optional(TessalSendRefusal::of(TessalSendRefusalReason::quitting))
                                             : std::nullopt;
    // While a reply runs, the compaction command depends on the queue alone, as in
    // canAcceptCompactionCommand. With nothing running it falls through to the checks of an
    // ordinary message.
    if (TessalConversationCompactionCommand::parse(composer.draft()) && with_.foregroundRun->isGenerating())
        return host_.canQueueFollowUp() ? std::nullopt : runningWorkRefusal();
    // The draft's text is not judged here. With a blank draft and no attachments canSend is false
    // while this may still be none, so a missing reason does not mean that sending is possible.
    return chatMessageRefusal(composer.mode());
}

bool TessalConversationsModel::canSend(const std::string& text) const {
    // Attachments do not count for an edited queued message: blank text is refused here, whereas
    // for a new message drafts alone are enough.
    if (with_.composer->isEditingQueuedMessage())
        return !with_.quitState->isQuitting() && !text::isWhitespaceOrEmpty(text);
    // Must come before the ordinary check, which would judge the command as a message and not let
    // it wait in the queue.
    if (TessalConversationCompactionCommand::parse(text)) return canAcceptCompactionCommand();
    if (!canAcceptChatMessage(with_.composer->mode())) return false;
    return !text::isWhitespaceOrEmpty(text) || with_.attachments->hasDrafts();
}

// What the composer holds: a queued message that goes out in its place leaves the
// composer as it was.
bool TessalConversationsModel::canSend() const { return canSend(with_.composer->draft()); }

bool TessalConversationsModel::canSelectComposerMode(ComposerMode mode) const {
    if (isConversationModeLocked() && !isChatModeCompatible(mode)) return false;
    if (!canRunInSelectedConversation(mode)) return false;
    // Stricter than sending: a follow-up may queue behind a running reply, but the mode stays
    // fixed until the reply ends.
    if (with_.quitState->isQuitting() || with_.foregroundRun->isGenerating()) return false;
    if (with_.computerWork->isComputerWorkActive() || with_.computerWork->isPlanningControls()) return false;
    if (TessalScheduledRunState::running(with_.scheduledRun)) return false;
    if (with_.composer->isEditingQueuedMessage()) return false;
    return true;
}

bool TessalConversationsModel::canSelectComposerMode(const QString& raw) const {
    const auto mode = composerModeFromRaw(raw.toStdString());
    return mode && canSelectComposerMode(*mode);
}

// The foreground chat.

bool TessalConversationsModel::selectComposerMode(ComposerMode mode) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canSelectComposerMode(mode)) return false;
    // A mode picked by hand must stick. Clearing the hold stops releaseNewChatMode from switching
    // to Agent, and the other flag stops holdNewChatWithoutItsProject from switching to Chat,
    // until openNewChatInItsMode resets it.
    newChatHeldInChat_ = false;
    newChatModeChosen_ = true;
    with_.composer->setMode(mode);
    return true;
}

bool TessalConversationsModel::selectComposerMode(const QString& raw) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto mode = composerModeFromRaw(raw.toStdString());
    return mode && selectComposerMode(*mode);
}

void TessalConversationsModel::selectConversation(const QString& id) {
    // An id that does not parse leaves the selection but still shows the workspace.
    const auto uuid = Uuid::parse(id.toStdString());
    if (!uuid) {
        with_.navigation->setDestination(TessalAppDestination::workspace);
        return;
    }
    selectChat(*uuid);
}

void TessalConversationsModel::selectChat(const Uuid& id) { host_.selectChatWithProject(id); }

void TessalConversationsModel::newConversation() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.quitState->isQuitting()) return;
    with_.navigation->setDestination(TessalAppDestination::workspace);
    // Comes before the selection is cleared, because the host detaches the running reply from the
    // chat that is still selected.
    host_.leaveForegroundChat();
    with_.composer->cancelQueuedMessageEdit();
    host_.setSelectedChatID(std::nullopt);
    with_.composer->setDraft({});
    with_.statusLines->setError(std::nullopt);
    with_.statusLines->setStatus(std::nullopt);
    with_.attachments->resetScreenshotDraft();
    with_.attachments->resetFolderAttachmentDraft();
    // projectUnavailable is false while the workspace counts as loading, so the loading state must
    // end before the mode and the status below are worked out from it.
    with_.workspace->setLoadingWorkspace(false);
    emit newChatStarted();
    // The mode is set after newChatStarted, so a directly connected listener of that signal runs
    // before the new chat has its mode.
    openNewChatInItsMode();
    // A folder chosen but not open: its open failed, or has yet to run.
    if (!with_.workspace->developmentWorkspace && with_.workspace->workspaceURL())
        with_.statusLines->setStatus(projectUnavailable() ? TessalWorkspaceText::projectUnavailable()
                                                          : TessalWorkspaceText::openProjectForEdits());
}

bool TessalConversationsModel::setChatUnread(const Uuid& id, bool unread) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.quitState->isQuitting()) return false;
    auto* found = with_.chats->edit(id);
    if (!found) return false;
    // Already in the wanted state, so nothing is saved or announced. A missing value counts as
    // read.
    if (found->isUnread.value_or(false) == unread) return true;
    const auto previous = found->isUnread;
    if (unread)
        found->isUnread = true;
    else
        found->isUnread.reset();
    if (with_.chats->save()) {
        with_.chats->announce();
        return true;
    }
    // The save failed, so the change in memory is taken back. The chat is looked up again instead
    // of relying on a pointer obtained before the save, and the former optional is restored
    // exactly: a stored false comes back as false, not as missing.
    if (auto* again = with_.chats->edit(id)) again->isUnread = previous;
    return false;
}

bool TessalConversationsModel::newChatWaitsInChat() const {
    // Work takes a first message only on a project that opens, and not while other work
    // still runs in the background.
    if (!with_.foregroundRun->backgroundResponseIdentities().empty() || with_.foregroundRun->isStoppingDevelopment())
        return true;
    // A folder that is still loading, or that is chosen but not opened and has no error, does not
    // hold the chat back: the new chat then opens in Agent.
    return !with_.workspace->workspaceURL() || projectUnavailable();
}

bool TessalConversationsModel::projectUnavailable() const {
    const auto& workspace = *with_.workspace;
    // The error alone is not enough: it may stand while the folder is being opened again or after
    // a project has opened, and neither counts as unavailable.
    return workspace.workspaceURL() && !workspace.developmentWorkspace && !workspace.isLoadingWorkspace() &&
           workspace.workspaceOpeningError;
}

// Makes the one decision both flags start from: the hold is set when the chat had to open in Chat,
// and a mode chosen by hand for the chat before is forgotten.
void TessalConversationsModel::openNewChatInItsMode() {
    const bool inChat = newChatWaitsInChat();
    with_.composer->setMode(inChat ? ComposerMode::chat : ComposerMode::agent);
    newChatHeldInChat_ = inChat;
    newChatModeChosen_ = false;
}

void TessalConversationsModel::holdNewChatWithoutItsProject() {
    // As at a start whose project of an earlier start was deleted: the unsent chat opened in
    // Work for it.
    if (newChatModeChosen_ || newChatHeldInChat_ || with_.chats->selectedID()) return;
    // An unavailable project is the only cause here. Having no folder at all leaves the chat in
    // Agent, unlike in newChatWaitsInChat.
    if (with_.composer->mode() != ComposerMode::agent || !projectUnavailable()) return;
    // When the mode cannot change yet, for example during a reply, nothing is recorded, and the
    // next workspace change tries again.
    if (with_.quitState->isQuitting() || !canSelectComposerMode(ComposerMode::chat)) return;
    with_.composer->setMode(ComposerMode::chat);
    // Marks the switch as the model's own, so that releaseNewChatMode can undo it. With a failed
    // folder the chat goes to Chat; once the folder opens, developmentWorkspaceChanged finds the
    // hold and returns it to Agent.
    newChatHeldInChat_ = true;
}

void TessalConversationsModel::releaseNewChatMode() {
    // A run that only finished its last update after the new chat opened, or a project
    // opened on it, no longer holds the new chat's mode.
    if (!newChatHeldInChat_ || with_.chats->selectedID() || with_.composer->mode() != ComposerMode::chat) return;
    // The cause may have changed without ending: if the project has opened but a background
    // response still runs, the chat stays in Chat and the hold stays for a later call.
    if (newChatWaitsInChat()) return;
    newChatHeldInChat_ = false;
    with_.composer->setMode(ComposerMode::agent);
}

// The announced gates.

QVariant TessalConversationsModel::current(Value which) const {
    // Computes a value afresh from the gates, without the stored copy that announced_ keeps.
    switch (which) {
        case canSendValue:
            return canSend();
        case modeLockedValue:
            return isConversationModeLocked();
        case selectableModesValue:
            return QVariantMap{{"Chat", canSelectComposerMode(ComposerMode::chat)},
                               {"Agent", canSelectComposerMode(ComposerMode::agent)}};
        case historyWritableValue:
            return with_.history->isWritable();
        // The reason is turned into text here, in the language of the moment, which is why a
        // language change has to lead to refresh.
        case whyNoSendValue: {
            const auto refusal = sendRefusal();
            return refusal ? QString::fromStdString(refusal->text.text()) : QString();
        }
        case whyNoSendOffersModelsValue: {
            const auto refusal = sendRefusal();
            return refusal && refusal->offersModels;
        }
        // valueCount is only the number of values. Its case keeps the switch complete and ends in
        // an invalid QVariant.
        case valueCount:
            break;
    }
    return {};
}

const QVariant& TessalConversationsModel::announced(Value which) const {
    return announced_.get(which, [this](std::size_t index) { return current(static_cast<Value>(index)); });
}

void TessalConversationsModel::refresh() {
    using Signal = void (TessalConversationsModel::*)();
    // Indexed by Value, so the order must match the enumerators: a signal out of place would
    // announce the wrong property. A new value needs its case in current and its signal here.
    static constexpr std::array<Signal, valueCount> changes = {
        &TessalConversationsModel::canSendChanged,         &TessalConversationsModel::modeLockedChanged,
        &TessalConversationsModel::selectableModesChanged, &TessalConversationsModel::historyWritableChanged,
        &TessalConversationsModel::whyNoSendChanged,       &TessalConversationsModel::whyNoSendOffersModelsChanged};
    announced_.refresh([this](std::size_t index) { return current(static_cast<Value>(index)); },
                       [this](std::size_t index) { emit(this->*changes[index])(); });
}

}  // namespace tessal
