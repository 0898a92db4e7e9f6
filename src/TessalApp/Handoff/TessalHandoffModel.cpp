/*
 * Copies a chat so that its work can go on in the same folder, and hands a chat off to another
 * project by adding a reference message to a new or existing chat there. A hand-off starts as a
 * presentation on the shared flow, set for a chosen chat, a typed request or a tool call parked
 * until its response ends. handOffChat then writes and saves the destination, selects it, loads
 * its folder, checks the outcome and puts the request into the composer as a draft, without
 * sending it. The chat list, sidebar organisation, composer and workspace are shared state that
 * can change between these steps, so conditions are tested again at each stage. A step that fails
 * after something was changed undoes the earlier changes and keeps the first error in view.
 */
#include "TessalApp/Handoff/TessalHandoffModel.h"

#include <QPointer>
#include <QQmlEngine>
#include <algorithm>
#include <filesystem>
#include <map>

#include "Platform/Collation.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalScheduledTaskActivity.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Handoff/TessalChatHandoffContext.h"
#include "TessalApp/Handoff/TessalChatHandoffFlow.h"
#include "TessalApp/Handoff/TessalChatHandoffSheetState.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Completion/TessalDevelopmentContinuationHistory.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskFork.h"

namespace tessal {
namespace {

// Caps the project snapshot of one response, so the ids offered run from "project-1" to
// "project-50" at most.
constexpr std::size_t kProjects = 50;
// Caps the chats listed for one project. The cut comes after sorting, so the most recently updated
// ones stay.
constexpr std::size_t kChats = 40;
// Shared by most refusals of the prepare tool, so the reply does not tell which of its checks
// failed.
constexpr const char* kGeneralRefusal = "A saved destination and a bounded request are required.";
constexpr const char* kUnknownProject = "Choose a project_id returned by tessal_list_project_chats.";
constexpr const char* kDestinationBusy = "The destination chat is unavailable or busy.";

// The second argument marks the result as an error; the successful replies in
// executeChatHandoffTool pass false there.
DevelopmentExternalResult refusal(const char* text) { return DevelopmentExternalResult(text, true); }

// Rejects members outside the given names but does not demand any of them: empty arguments pass,
// so required members need their own check.
bool onlyArguments(const DevelopmentJSONObject& arguments, std::initializer_list<std::string_view> names) {
    return std::all_of(arguments.begin(), arguments.end(), [&](const auto& member) {
        return std::find(names.begin(), names.end(), member.first) != names.end();
    });
}

// A null chat counts as having nothing queued, and so does a queue that is present but empty.
// Callers can therefore pass the result of a lookup directly.
bool hasQueued(const Conversation* conversation) {
    return conversation && conversation->queuedMessages && !conversation->queuedMessages->empty();
}

TessalShownText unavailableText() {
    return TessalShownText::key("handoffUnavailable", "The selected project or chat is no longer available.");
}

// The overload with an error code does not throw for a missing or unreadable path; such a path
// simply counts as no directory.
bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The folder as the sidebar records it: lexically standardised, no trailing separator.
std::string standardDirectory(const std::string& path) {
    // Works on the text alone and resolves no symbolic links. "/work/a/../b/" first becomes
    // "/work/b/" and then "/work/b", while the size test in the loop keeps the root "/" from being
    // stripped to nothing.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// The copy with new identities; none when two messages share an id.
std::optional<Conversation> continuedChat(const Conversation& source, ComposerMode mode) {
    // New ids are assigned to all messages before any is copied, so a parent link can be
    // translated wherever the parent stands in the list. A repeated id would make that translation
    // ambiguous, hence the refusal.
    std::map<Uuid, Uuid> identities;
    for (const auto& message : source.messages)
        if (!identities.emplace(message.id, Uuid::random()).second) return std::nullopt;
    // Filled field by field instead of being copied whole, so what is not assigned here, such as
    // the queued messages and the unread mark, stays behind with the source.
    Conversation copy;
    copy.id = Uuid::random();
    copy.title = source.title;
    copy.updatedAt = handoffDate(Date::now());
    copy.workspacePath = source.workspacePath;
    copy.projectPath = source.projectPath;
    copy.mode = std::string(toRaw(mode));
    for (const auto& message : source.messages) {
        ChatMessage copied(identities.at(message.id), message.role, message.content, message.activity,
                           message.suggestedQuestions);
        copied.images = message.images;
        // A parent id that belongs to no message of the source is left out, so the copy holds no
        // link to a message it lacks.
        if (message.parentResponseID)
            if (const auto parent = identities.find(*message.parentResponseID); parent != identities.end())
                copied.parentResponseID = parent->second;
        copy.messages.push_back(std::move(copied));
    }
    // The keys are message ids as text, so they must be translated like the messages. Entries
    // whose key does not parse or names no message of the source are dropped.
    if (source.contextByMessageID) {
        copy.contextByMessageID.emplace();
        for (const auto& [key, value] : *source.contextByMessageID)
            if (const auto id = Uuid::parse(key))
                if (const auto mapped = identities.find(*id); mapped != identities.end())
                    (*copy.contextByMessageID)[mapped->second.text()] = value;
    }
    // The summary stands for the messages up to one given message. It is carried over only if that
    // message is in the copy, under its new id; otherwise the copy starts without a compaction.
    if (source.compaction)
        if (const auto through = identities.find(source.compaction->throughMessageID); through != identities.end())
            copy.compaction =
                TessalConversationCompaction(source.compaction->summary, through->second, source.compaction->createdAt);
    return copy;
}

// Follows symbolic links so that two spellings of one folder compare equal. If the path cannot be
// resolved it comes back as given, and the comparison falls back to the plain text.
std::string resolved(const std::string& path) {
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    return error ? path : real.string();
}

}  // namespace

TessalHandoffModel::TessalHandoffModel(TessalHandoffHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {
    connect(with_.chats, &TessalChatList::changed, this, &TessalHandoffModel::chatsChanged);
    connect(with_.chats, &TessalChatList::selectionChanged, this, &TessalHandoffModel::chatsChanged);
}

// The result is borrowed from the chat list. A caller that goes on to insert or remove chats takes
// a copy first, as prepareChatHandoff does with the source.
const Conversation* TessalHandoffModel::findChat(const Uuid& id) const {
    const auto& chats = with_.chats->chats();
    const auto found = std::find_if(chats.begin(), chats.end(),
                                    [&id](const Conversation& conversation) { return conversation.id == id; });
    return found == chats.end() ? nullptr : &*found;
}

// Null both when no chat is selected and when the selected id is not in the list.
const Conversation* TessalHandoffModel::selectedChat() const {
    const auto id = with_.chats->selectedID();
    return id ? findChat(*id) : nullptr;
}

// Changes nothing and can be asked at any time. A chat without a folder needs just the navigation
// gate; one with a folder also needs that folder to be on disk and among the open development
// workspaces.
bool TessalHandoffModel::canContinueChat(const Uuid& id) const {
    const auto availability = host_.chatActionAvailability(id);
    if (!availability || !availability->navigation.canContinue) return false;
    const auto* found = findChat(id);
    if (!found) return false;
    if (!found->workspacePath) return true;
    const std::string folder = standardDirectory(*found->workspacePath);
    // A chat without a project path counts as belonging to the project named by its folder. The
    // same fallback is used wherever this model compares projects.
    const std::string project = found->projectPath ? *found->projectPath : *found->workspacePath;
    const auto& organization = with_.sidebar->sidebarOrganization();
    // The folder must still be one of the project's source folders, but this is tested only for a
    // project the sidebar knows; for others the checks on disk below decide.
    if (organization.contains(SidebarItem::project(project))) {
        const auto folders = organization.projectSourceFolders(project);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) return false;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return false;
    // The workspaces are keyed by canonical path. If "/work/app" is a link to "/data/app", the
    // entry is found under "/data/app" and not under the chat's own spelling.
    const auto resolved = std::filesystem::canonical(folder, error);
    return !error && with_.workspace->developmentWorkspaces.count(resolved.string()) > 0;
}

// Returns the id of the new chat, or none after a refusal or failure. The order is sidebar entry,
// task checkpoint, chat list, saved history; when a later step fails, the earlier ones are undone.
// The source chat itself is not modified.
std::optional<Uuid> TessalHandoffModel::continueChat(const Uuid& id, ComposerMode mode) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (mode == ComposerMode::plan) return std::nullopt;
    const auto availability = host_.chatActionAvailability(id);
    if (!availability || !availability->navigation.canContinue) return std::nullopt;
    const Conversation* found = with_.chats->edit(id);
    if (!found) return std::nullopt;
    // Taken by value because the list is changed further down, while the source is still needed
    // for the fork and for its sidebar folder.
    const Conversation source = *found;
    auto copy = continuedChat(source, mode);
    if (!copy) return std::nullopt;
    auto* lines = with_.statusLines;

    std::optional<TessalDevelopmentTaskFork> fork;
    // This block runs before the sidebar and the chat list are touched, so its catch can show the
    // error and return without rolling either back.
    try {
        if (source.workspacePath) {
            std::error_code error;
            const auto resolved = std::filesystem::canonical(*source.workspacePath, error);
            const auto& workspaces = with_.workspace->developmentWorkspaces;
            const auto workspace = workspaces.find(error ? "" : resolved.string());
            // Thrown so that the catch below puts it on the status line in the same way as a
            // failure while preparing the fork.
            if (workspace == workspaces.end() || !workspace->second)
                throw Error(
                    TessalAppText::string("statusOpenProjectForEdits", "Open this project to enable local edits."));
            // The continuation context is worked out as if the user had just typed "continue". The
            // extra message goes into a temporary list, so neither the source nor the copy ends up
            // containing it.
            auto messages = source.messages;
            messages.push_back(ChatMessage(Uuid::random(), TessalChatMessageRole::user, "continue"));
            const auto context = TessalDevelopmentContinuationHistory::context("continue", messages);
            // Without an earlier response to continue from there is no task state to carry over,
            // and the chat is copied without a fork.
            if (context && !context->priorResponseIDs.empty()) {
                const auto history = TessalConversationCompactionCommand::taskHistory(copy->messages);
                const TessalConversationResponseOwnership ownership(copy->messages);
                const auto owned = [&](const ChatMessage& message) {
                    return ownership.ownedMessageIDs.count(message.id) > 0;
                };
                // Searches backwards for the latest assistant message that the ownership set does
                // not list. The forked state is attached to this message of the copy; if there is
                // none, the copy is still made, without a fork.
                const auto destination = std::find_if(history.rbegin(), history.rend(), [&](const ChatMessage& m) {
                    return m.role == "assistant" && !owned(m);
                });
                if (destination != history.rend())
                    fork = TessalDevelopmentTaskFork::prepare(
                        *workspace->second, {source.id, context->priorResponseIDs.back(), context, {}},
                        {copy->id, destination->id, std::nullopt, {}});
            }
        }
    } catch (...) {
        lines->setErrorMessage(TessalShownText::sentenceOf(std::current_exception()));
        return std::nullopt;
    }

    // The whole organisation is kept, since restoring it by assignment undoes both the
    // registration and the move into a folder in one step.
    const SidebarOrganization remembered = with_.sidebar->sidebarOrganization();
    const auto rollBackSidebar = [&] {
        return host_.changeSidebarOrganization([&](SidebarOrganization& organization) { organization = remembered; });
    };
    // The copy is registered first and then moved beside its source if that lies in a folder. If
    // the change is refused, nothing else has been done yet and returning is enough.
    if (!host_.changeSidebarOrganization([&](SidebarOrganization& organization) {
            const auto folder = organization.folderID(SidebarItem::conversation(source.id));
            organization.registerConversation(copy->id);
            if (folder) organization.move(SidebarItem::conversation(copy->id), folder);
        }))
        return std::nullopt;
    // Harmless when there is no fork. A failure while removing is caught here and shown, because
    // this runs on paths that are already reporting a failure and must still reach their return.
    const auto removeCheckpoint = [&] {
        try {
            if (fork) fork->removeCreatedCheckpoint();
        } catch (...) {
            lines->setErrorMessage(TessalShownText::sentenceOf(std::current_exception()));
        }
    };
    if (fork) try {
            fork->save();
        } catch (...) {
            // The sentence is taken before the rollback and shown only if the rollback succeeds.
            // The checkpoint is removed last, so a problem with that removal is what the user ends
            // up reading.
            const std::string failure = errorSentence(std::current_exception());
            if (rollBackSidebar()) lines->setErrorMessage(failure);
            removeCheckpoint();
            return std::nullopt;
        }

    // The checkpoint is already saved at this point, so the chat does not appear in the list
    // before the task state it continues from exists.
    host_.insertChat(*copy);
    with_.chats->announce(copy->id);
    if (with_.chats->save()) {
        // Selecting waits for the save, so the user is not moved to a chat that would be withdrawn
        // again.
        host_.selectChatID(copy->id, true);
        return copy->id;
    }
    // Undoes the steps in reverse: the chat, then the sidebar, then the checkpoint.
    host_.withdrawChat(copy->id);
    // Read before the sidebar is rolled back, because that change may itself alter the status
    // line; the error of the failed save is put back afterwards.
    const auto shown = lines->error() ? std::optional(lines->error()->message) : std::nullopt;
    if (rollBackSidebar()) lines->setErrorMessage(shown);
    removeCheckpoint();
    return std::nullopt;
}

// Null when no hand-off is being presented. The state is built from the presentation as it stands
// now.
QObject* TessalHandoffModel::makeChatHandoffSheet() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto& presentation = with_.flow->chatHandoffPresentation();
    if (!presentation) return nullptr;
    auto* state = new TessalChatHandoffSheetState(this, *presentation);
    // Ownership passes to the QML engine, whose garbage collector deletes the object; C++ code
    // must neither delete it nor hold on to the raw pointer.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    return state;
}

void TessalHandoffModel::presentChatHandoff(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto availability = host_.chatActionAvailability(id);
    if (!availability || !availability->navigation.canContinue) return;
    // Neither a request nor a destination is preset, so chatHandoffDefaultRequest will look for a
    // request in the source chat.
    with_.flow->setChatHandoffPresentation(TessalChatHandoffPresentation{id, std::nullopt, std::nullopt, false});
}

// Leaves out projects with no source folder on disk, as they could not be opened. The disk is
// asked on each call, so the result can change without any change in the sidebar.
std::vector<std::string> TessalHandoffModel::chatHandoffProjects() const {
    std::vector<std::string> projects;
    for (const auto& path : with_.sidebar->sidebarOrganization().allProjects())
        if (!chatHandoffSourceFolders(path).empty()) projects.push_back(path);
    return projects;
}

// Empty for an unknown project as well as for one whose folders are all missing. The order of the
// project is kept, so the first entry is its first folder that exists.
std::vector<std::string> TessalHandoffModel::chatHandoffSourceFolders(const std::string& projectPath) const {
    const auto& organization = with_.sidebar->sidebarOrganization();
    if (projectPath.empty() || !organization.contains(SidebarItem::project(projectPath))) return {};
    std::vector<std::string> folders;
    for (const auto& folder : organization.projectSourceFolders(projectPath))
        if (isDirectory(folder)) folders.push_back(folder);
    return folders;
}

// The chats that may receive a hand-off in exactly the selected folder. prepareChatHandoff uses
// this same list to confirm a chosen chat, so a rule changed here changes both what is offered and
// what is accepted.
std::vector<const Conversation*> TessalHandoffModel::chatHandoffConversations(
    const TessalChatHandoffSelection& selection) const {
    const auto& organization = with_.sidebar->sidebarOrganization();
    std::vector<const Conversation*> chats;
    for (const auto* chat : host_.allSidebarProjectChats(selection.projectPath)) {
        if (!chat->workspacePath || *chat->workspacePath != selection.workspacePath) continue;
        // A chat without a recorded mode is let through; prepareChatHandoff sets the agent mode
        // when it writes to it.
        if (chat->mode && *chat->mode != toRaw(ComposerMode::agent)) continue;
        if (organization.isConversationArchived(chat->id) || host_.isChatActiveInSidebar(chat->id)) continue;
        if (hasQueued(chat)) continue;
        chats.push_back(chat);
    }
    // Newest first; chats with equal dates keep the order in which the sidebar lists them.
    std::stable_sort(chats.begin(), chats.end(),
                     [](const Conversation* a, const Conversation* b) { return a->updatedAt > b->updatedAt; });
    return chats;
}

// Tells whether the user can leave the present chat without losing or disturbing anything. It
// changes nothing, and prepareChatHandoff asks it again, since a run or a draft may have begun
// while the sheet was open.
bool TessalHandoffModel::canPrepareChatHandoff(const TessalChatHandoffPresentation& presentation) const {
    if (!host_.chatActionAvailability(presentation.sourceID)) return false;
    // Surrounding blanks do not matter: a draft " fix the tests " matches the initial request "fix
    // the tests", but once edited to "fix the tests now" it is unsent text and blocks the
    // hand-off. The exception also requires that the source is still the selected chat.
    if (const std::string draft = text::trimmed(with_.composer->draft()); !draft.empty()) {
        // A request typed into the composer and diverted to the sheet is not an unsent draft.
        if (with_.chats->selectedID() != presentation.sourceID || !presentation.initialRequest ||
            text::trimmed(*presentation.initialRequest) != draft)
            return false;
    }
    if (!host_.canLeaveForegroundChat()) return false;
    if (with_.interactions->pendingCommandApproval()) return false;
    if (host_.isChatActiveInSidebar(presentation.sourceID)) return false;
    if (with_.composer->isEditingQueuedMessage() || !with_.composer->pendingSteeringIDs().empty()) return false;
    // Both chats are tested because the source need not be the one that is open.
    if (hasQueued(findChat(presentation.sourceID)) || hasQueued(selectedChat())) return false;
    if (!with_.attachments->attachedFiles.empty() || with_.attachments->hasDrafts() || with_.attachments->isImporting())
        return false;
    if (with_.workspace->isLoadingWorkspace()) return false;
    return with_.voice->phase() == TessalVoicePhase::idle;
}

// A preset request wins. Otherwise the newest user message is taken that is neither a compaction
// command nor a mere request to continue, as those do not say what the work is. Empty when the
// source is gone or has no such message.
std::string TessalHandoffModel::chatHandoffDefaultRequest(const TessalChatHandoffPresentation& presentation) const {
    if (presentation.initialRequest) return *presentation.initialRequest;
    const auto* source = findChat(presentation.sourceID);
    if (!source) return {};
    for (auto message = source->messages.rbegin(); message != source->messages.rend(); ++message)
        if (message->role == "user" && !TessalConversationCompactionCommand::parse(message->content) &&
            !TessalDevelopmentContinuationContext::isContinuationRequest(message->content))
            return message->content;
    return {};
}

// Checks the request, writes the reference into the destination and saves. The returned
// transaction holds the chat as written and as it was before, which restorePreparedChatHandoff
// needs to take the step back. The request text itself is not stored as a message here;
// handOffChat puts it into the composer.
std::optional<TessalChatHandoffTransaction> TessalHandoffModel::prepareChatHandoff(
    const TessalChatHandoffRequest& request) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto refuse = [this](TessalShownText message) -> std::optional<TessalChatHandoffTransaction> {
        with_.statusLines->setErrorMessage(message);
        return std::nullopt;
    };
    const TessalShownText busy = TessalShownText::key(
        "handoffBusy", "Finish active work and keep or clear drafts and queued messages before handing off.");
    if (!canPrepareChatHandoff(request.source)) return refuse(busy);
    const auto* found = findChat(request.source.sourceID);
    if (!found) return refuse(busy);
    const Conversation source = *found;
    // The lambda holds its own copy of the prompt, so producing the sentence does not depend on
    // how long the request lives.
    if (TessalChatHandoffContext::requestError(request.prompt))
        return refuse(TessalShownText::made([prompt = request.prompt] {
            return TessalChatHandoffContext::requestError(prompt).value_or(std::string());
        }));
    const auto& destination = request.destination;
    // The choice was made in the sheet some time ago, so project and folder are looked up again in
    // the present lists.
    const auto projects = chatHandoffProjects();
    const auto folders = chatHandoffSourceFolders(destination.projectPath);
    if (std::find(projects.begin(), projects.end(), destination.projectPath) == projects.end() ||
        std::find(folders.begin(), folders.end(), destination.workspacePath) == folders.end())
        return refuse(unavailableText());
    // A hand-off has to cross projects. A source with neither project nor folder belongs to none
    // and may go to any destination.
    const auto sourceProject = source.projectPath ? source.projectPath : source.workspacePath;
    if (sourceProject && *sourceProject == destination.projectPath) return refuse(unavailableText());
    std::optional<Conversation> existing;
    if (destination.conversationID) {
        // The chosen chat must still qualify, so one that was archived or became active since the
        // choice is refused. The source is excluded, and the match is copied to serve as the state
        // to return to.
        for (const auto* chat : chatHandoffConversations(destination))
            if (chat->id == *destination.conversationID && chat->id != source.id) existing = *chat;
        if (!existing) return refuse(unavailableText());
    }
    Conversation written;
    if (existing) {
        written = *existing;
    } else {
        written.id = Uuid::random();
        // Counted in graphemes, so an accented letter or a joined emoji is not split. A trimmed
        // request of 60 characters gives a title of its first 54.
        written.title = text::graphemePrefix(text::trimmed(request.prompt), 54);
        written.workspacePath = destination.workspacePath;
    }
    // Set for an existing chat too: it may lack a project path or a mode, and the check after
    // activation compares the project path with the chosen one.
    written.projectPath = destination.projectPath;
    written.mode = std::string(toRaw(ComposerMode::agent));
    written.isUnread.reset();
    // The reference is added as an assistant message, so it does not pass for something the user
    // asked. The destination then waits for the request as its next user message.
    written.messages.push_back(
        ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, TessalChatHandoffContext::reference(source)));
    written.updatedAt = handoffDate(Date::now());
    // An empty previous state means the destination is new, and a rollback then removes the chat
    // instead of restoring it.
    TessalChatHandoffTransaction transaction{written, existing, source.id};
    // An existing chat already has its place in the sidebar. For a new one the registration comes
    // first, and if it is refused the chat list has not been touched.
    if (!existing && !host_.changeSidebarOrganization(
                         [&](SidebarOrganization& organization) { organization.registerConversation(written.id); }))
        return std::nullopt;
    // An existing destination is overwritten in place; a new id is not found and is inserted at
    // the top.
    if (auto* chat = with_.chats->edit(written.id))
        *chat = written;
    else
        host_.insertChat(written);
    with_.chats->announce(written.id);
    if (with_.chats->save()) return transaction;
    // An unwritable history shows no error of its own.
    const TessalShownText message = with_.statusLines->shownError().value_or(TessalShownText::key(
        "handoffHistoryUnavailable", "The chat could not be handed off while conversation history needs recovery."));
    restorePreparedChatHandoff(transaction);
    // Set after the restore because that changes the sidebar and saves again, either of which
    // could have replaced the message.
    with_.statusLines->setErrorMessage(message);
    return std::nullopt;
}

// Takes back what prepareChatHandoff wrote. It does nothing if the destination is gone or no
// longer matches the transaction, so that a later change to the chat is not overwritten.
void TessalHandoffModel::restorePreparedChatHandoff(const TessalChatHandoffTransaction& transaction) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    auto* chat = with_.chats->edit(transaction.destination.id);
    if (!chat || !transaction.matches(*chat)) return;
    // A chat created for the hand-off disappears from both the list and the sidebar; an existing
    // one gets back its earlier content and keeps its sidebar entry.
    if (!transaction.previousDestination) {
        host_.withdrawChat(transaction.destination.id);
        host_.changeSidebarOrganization([&](SidebarOrganization& organization) {
            organization.removeItem(SidebarItem::conversation(transaction.destination.id));
        });
    } else {
        *chat = *transaction.previousDestination;
        with_.chats->announce(chat->id);
    }
    // Needed in both cases: the written destination may already be in the saved history, which has
    // to follow the list again.
    with_.chats->save();
}

// Selects the chat and makes sure its folder is open, then reports through done. On a refusal, or
// when the folder is open already, done can run before this returns; otherwise it runs when the
// load ends.
void TessalHandoffModel::activateChatHandoff(const Uuid& id, std::function<void(bool)> done) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.quitState->isQuitting()) return done(false);
    const auto& run = *with_.foregroundRun;
    if (run.isGenerating() || run.isDeveloping() || run.isStoppingDevelopment()) return done(false);
    if (with_.computerWork->isComputerWorkActive() || with_.computerWork->isPlanningControls() ||
        with_.scheduledRun.isRunning() || with_.scheduledTasks->activeTaskID())
        return done(false);
    if (!with_.attachments->pendingAttachments.empty()) return done(false);
    const Conversation* chat = with_.chats->edit(id);
    // The chat must still have a folder that the sidebar lists for its project. The comparison
    // uses the recorded spelling, without resolving links.
    const auto& organization = with_.sidebar->sidebarOrganization();
    if (!chat || organization.isConversationArchived(id) || !chat->workspacePath) return done(false);
    const std::string workspacePath = *chat->workspacePath;
    const std::string project = chat->projectPath ? *chat->projectPath : workspacePath;
    if (!organization.contains(SidebarItem::project(project))) return done(false);
    const auto folders = organization.projectSourceFolders(project);
    if (std::find(folders.begin(), folders.end(), workspacePath) == folders.end()) return done(false);

    // Selected without loading the project, because the load is started below with its own token
    // and a completion to check.
    host_.selectChatID(id, false);
    // The host may decline the change of chat; going on would load this folder under another chat.
    if (with_.chats->selectedID() != id) return done(false);
    const std::string target = resolved(workspacePath);
    // The load can outlast this model. The guarded pointer becomes null when the model is
    // destroyed, and the caller still gets its answer.
    QPointer<TessalHandoffModel> weak(this);
    auto verify = [weak, id, target, project, done] {
        if (!weak) return done(false);
        const auto& with = weak->with_;
        const auto& state = *with.workspace;
        // The end of a load does not prove success: meanwhile the user may have picked another
        // chat or project, or the application may be quitting. An error on the status line also
        // counts as failure.
        done(!with.quitState->isQuitting() && with.chats->selectedID() == id && !state.isLoadingWorkspace() &&
             state.workspaceURL() && resolved(state.workspaceURL()->string()) == target && state.developmentWorkspace &&
             state.selectedProjectPath() == project && !weak->with_.statusLines->error());
    };
    // A folder that is already open with its development workspace is not loaded again, but the
    // selected project and the remaining conditions are still verified.
    const auto& open = with_.workspace->workspaceURL();
    if (open && resolved(open->string()) == target && with_.workspace->developmentWorkspace) return verify();
    // The token is made first and given to the load with the chat id, naming the selection this
    // load is meant for.
    const Uuid selection = host_.prepareWorkspaceSelection(workspacePath, project);
    host_.loadWorkspaceFolder(workspacePath, id, selection, project, std::move(verify));
}

// Runs the whole hand-off and reports through done, which may be called before this returns. On
// failure the destination is restored and, if it was still selected, the user is taken back to
// where they were.
void TessalHandoffModel::handOffChat(const TessalChatHandoffRequest& request, std::function<void(bool)> done) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    struct Before {
        std::optional<Uuid> selected;
        std::optional<std::filesystem::path> workspace;
        std::optional<std::string> project;
        ComposerMode mode;
        std::string draft;
    };
    // Captured before anything changes, as the activation replaces the selection, the folder and
    // possibly the draft.
    const Before before{with_.chats->selectedID(), with_.workspace->workspaceURL(),
                        with_.workspace->selectedProjectPath(), with_.composer->mode(), with_.composer->draft()};
    const auto transaction = prepareChatHandoff(request);
    if (!transaction) return done(false);
    const Uuid destinationID = transaction->destination.id;
    QPointer<TessalHandoffModel> weak(this);
    // The callback may run long after this function has returned, so it holds copies of the
    // request, the transaction and the earlier state, plus a guarded pointer to the model.
    activateChatHandoff(
        destinationID, [weak, request, transaction = *transaction, before, destinationID, done](bool activated) {
            if (!weak) return done(false);
            TessalHandoffModel& model = *weak;
            auto& host = model.host_;
            const auto& with = model.with_;
            const Conversation* chat = with.chats->edit(destinationID);
            const auto& organization = with.sidebar->sidebarOrganization();
            // A successful activation is not enough, since the chat may have changed during the
            // load. Its messages must be exactly those written, its folder and project those
            // chosen, and it must be idle, unarchived and without queued messages before the
            // request is placed in it.
            const bool verified =
                activated && with.chats->selectedID() == destinationID && chat &&
                chat->messages == transaction.destination.messages &&
                chat->workspacePath == transaction.destination.workspacePath &&
                (chat->projectPath ? chat->projectPath : chat->workspacePath) == request.destination.projectPath &&
                !organization.isConversationArchived(destinationID) && !host.isChatActiveInSidebar(destinationID) &&
                (!chat->queuedMessages || chat->queuedMessages->empty());
            if (verified) {
                with.composer->setDraft(text::trimmed(request.prompt));
                // The text is read back from the composer, so the marker holds exactly what the
                // composer holds. routeChatHandoffIfRequested relies on it to let this request be
                // sent.
                model.prepareChatHandoffSend(destinationID, with.composer->draft());
                return done(true);
            }
            // The error shown by the failing step stays the one the user reads.
            const TessalShownText message = with.statusLines->shownError().value_or(unavailableText());
            // Comes before the selection is examined below, because withdrawing a new destination
            // can change which chat is selected.
            model.restorePreparedChatHandoff(transaction);
            auto finish = [weak, before, message, done] {
                if (!weak) return done(false);
                // The old draft goes back only if the same chat, or again no chat, is selected;
                // otherwise it would overwrite the text of another one.
                if (weak->with_.chats->selectedID() == before.selected) weak->with_.composer->setDraft(before.draft);
                weak->with_.statusLines->setErrorMessage(message);
                done(false);
            };
            // If something else is selected by now, that choice is respected and no chat or folder
            // is changed.
            if (with.chats->selectedID() != destinationID) return finish();
            if (before.selected) {
                host.selectChatID(*before.selected, true);
                return finish();
            }
            // No chat was selected before, so the empty view is rebuilt: a new chat, no workspace,
            // then the earlier folder if there was one.
            host.startNewChat();
            host.clearWorkspace();
            auto restoreEmpty = [weak, before, finish] {
                // Project and mode are put back after the load, and not if a chat was selected in
                // the meantime, since they belong to the empty view.
                if (weak && !weak->with_.chats->selectedID()) {
                    weak->with_.workspace->setSelectedProjectPath(before.project);
                    weak->with_.composer->setMode(before.mode);
                }
                finish();
            };
            if (!before.workspace) return restoreEmpty();
            // No chat and no token are expected here, as the folder is loaded without a
            // conversation.
            host.loadWorkspaceFolder(*before.workspace, std::nullopt, std::nullopt, before.project,
                                     std::move(restoreEmpty));
        });
}

// The recogniser gets the sidebar's projects as paths with their display names, so a project can
// be named in the text as the user sees it. None when the text is not a hand-off request.
std::optional<TessalChatHandoffIntent> TessalHandoffModel::chatHandoffIntent(std::string_view prompt) const {
    const auto& organization = with_.sidebar->sidebarOrganization();
    std::map<std::string, std::string> projects;
    for (const auto& path : organization.allProjects()) projects.emplace(path, organization.projectDisplayName(path));
    return TessalChatHandoffIntent::recognize(prompt, projects);
}

// True means that the text was turned into a presentation for the chooser; false leaves it to be
// handled as an ordinary message. Apart from setting the presentation this changes nothing, so the
// draft stays in the composer.
bool TessalHandoffModel::routeChatHandoffIfRequested() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // While a run, a plan, a question, an import or a load is in progress, the text is not
    // diverted.
    if (with_.quitState->isQuitting()) return false;
    const auto& run = *with_.foregroundRun;
    if (run.isGenerating() || run.isDeveloping() || run.isStoppingDevelopment()) return false;
    const auto& computerWork = *with_.computerWork;
    if (computerWork.isPlanningControls() || computerWork.isComputerWorkActive() || with_.scheduledRun.isRunning())
        return false;
    if (with_.composer->isEditingQueuedMessage()) return false;
    if (with_.interactions->pendingUserInput() || computerWork.pendingAgentGoal() ||
        with_.scheduledTasks->activeTaskID())
        return false;
    if (with_.workspace->isLoadingWorkspace()) return false;
    if (!with_.attachments->attachedFiles.empty() || with_.attachments->hasDrafts() || with_.attachments->isImporting())
        return false;
    const auto selectedID = with_.chats->selectedID();
    if (!selectedID) return false;
    const auto& organization = with_.sidebar->sidebarOrganization();
    if (organization.isConversationArchived(*selectedID)) return false;
    const auto* selected = selectedChat();
    if (selected && selected->queuedMessages && !selected->queuedMessages->empty()) return false;
    // A queued message is sent in place of the draft, and may be the request itself.
    const std::string prompt = text::trimmed(host_.sendDraft());
    // A request that handOffChat placed here may itself read like a hand-off. Without this test,
    // sending it would open the chooser again instead of starting the work.
    if (const auto& marker = with_.flow->preparedChatHandoffDraft;
        marker && marker->destinationID == *selectedID && marker->request == prompt)
        return false;
    const auto intent = chatHandoffIntent(prompt);
    if (!intent) return false;
    // Moving the chat itself is left to conversationMoveDestination whenever the host can move it.
    if (host_.canMoveChatToProject() && intent->isConversationMove) return false;
    std::optional<TessalChatHandoffSelection> destination;
    if (intent->projectPath) {
        const auto current =
            selected ? (selected->projectPath ? selected->projectPath : selected->workspacePath) : std::nullopt;
        // A request that names the project the chat is already in is treated as an ordinary
        // message.
        if (current && *current == *intent->projectPath) return false;
        const auto folders = organization.projectSourceFolders(*intent->projectPath);
        // The project's first source folder is preselected without looking at the disk;
        // prepareChatHandoff checks that it exists.
        destination = TessalChatHandoffSelection{*intent->projectPath, folders.empty() ? "" : folders.front(), {}};
    }
    // The last member is true when the request named no project, in which case no destination is
    // preset.
    with_.flow->setChatHandoffPresentation(
        TessalChatHandoffPresentation{*selectedID, intent->prompt, destination, !intent->projectPath});
    return true;
}

// The counterpart of the move case that routeChatHandoffIfRequested passes over. It needs a named
// project with a folder on disk and selects the first such folder; it does not move anything
// itself.
std::optional<TessalChatHandoffSelection> TessalHandoffModel::conversationMoveDestination(
    std::string_view prompt) const {
    if (!host_.canMoveChatToProject()) return std::nullopt;
    const auto intent = chatHandoffIntent(prompt);
    if (!intent || !intent->isConversationMove || !intent->projectPath) return std::nullopt;
    const auto folders = chatHandoffSourceFolders(*intent->projectPath);
    if (folders.empty()) return std::nullopt;
    return TessalChatHandoffSelection{*intent->projectPath, folders.front(), {}};
}

// Takes the snapshot that executeChatHandoffTool resolves ids against. The source folders are
// recorded too, so that a later change to them can be noticed.
TessalChatHandoffToolContext TessalHandoffModel::chatHandoffToolContext(const TessalResponseIdentity& response) const {
    const auto& organization = with_.sidebar->sidebarOrganization();
    auto paths = organization.allProjects();
    // Scalar order of the canonical forms.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return text::nfc(a) < text::nfc(b); });
    // Cut after sorting, so the path order decides which projects are offered, not their place in
    // the sidebar.
    if (paths.size() > kProjects) paths.resize(kProjects);
    TessalChatHandoffToolContext context{response, {}};
    // The number is the position in the sorted list: the third path, at index 2, becomes
    // "project-3". Such an id has a meaning only together with this snapshot.
    for (std::size_t index = 0; index < paths.size(); ++index)
        context.projects.push_back(
            {"project-" + std::to_string(index + 1), paths[index],
             TessalConversationRequestContext::bytePrefix(organization.projectDisplayName(paths[index]), 160),
             organization.projectSourceFolders(paths[index])});
    return context;
}

// Serves both tools. Bad input comes back as an error result that the agent run can read. The list
// tool only reads, and the prepare tool parks a chooser without changing any chat.
DevelopmentExternalResult TessalHandoffModel::executeChatHandoffTool(const DevelopmentToolCall& call,
                                                                     const TessalChatHandoffToolContext& context) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // A response that the user no longer follows ends by cancellation instead of getting a reply,
    // before any argument is looked at.
    if (!host_.ownsInteractiveWorkResponse(context.response)) throw CancellationError();
    const auto& arguments = call.function.arguments;
    const auto& organization = with_.sidebar->sidebarOrganization();
    // Resolves project_id in two steps: in the snapshot, then against the present sidebar. A
    // project that was removed, or whose source folders have changed since, gives null even though
    // its id was once valid.
    const auto project = [&]() -> const TessalChatHandoffToolProject* {
        const auto argument = arguments.find("project_id");
        if (arguments.empty() || argument == arguments.end() || !argument->second.stringValue()) return nullptr;
        const auto found = std::find_if(context.projects.begin(), context.projects.end(),
                                        [&](const auto& p) { return p.id == *argument->second.stringValue(); });
        if (found == context.projects.end() || !organization.contains(SidebarItem::project(found->path)) ||
            organization.projectSourceFolders(found->path) != found->sourceFolders)
            return nullptr;
        return &*found;
    };
    const Uuid sourceID = context.response.conversationID;
    // Follows the rules of chatHandoffConversations, but accepts any source folder of the project
    // and leaves out the chat that is asking.
    const auto chats = [&](const TessalChatHandoffToolProject& resolved) {
        std::vector<const Conversation*> kept;
        for (const auto* chat : host_.allSidebarProjectChats(resolved.path)) {
            if (chat->id == sourceID || (chat->mode && *chat->mode != toRaw(ComposerMode::agent))) continue;
            if (!chat->workspacePath || std::find(resolved.sourceFolders.begin(), resolved.sourceFolders.end(),
                                                  *chat->workspacePath) == resolved.sourceFolders.end())
                continue;
            if (organization.isConversationArchived(chat->id) || host_.isChatActiveInSidebar(chat->id)) continue;
            if (chat->queuedMessages && !chat->queuedMessages->empty()) continue;
            kept.push_back(chat);
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Conversation* a, const Conversation* b) { return a->updatedAt > b->updatedAt; });
        if (kept.size() > kChats) kept.resize(kChats);
        return kept;
    };

    if (call.function.name == TessalChatHandoffTools::listName) {
        if (!onlyArguments(arguments, {"project_id"})) return refusal("Unexpected arguments.");
        std::vector<std::vector<std::pair<std::string, std::string>>> rows;
        // Without project_id the reply lists the projects of the snapshot; with it, the chats of
        // that project.
        if (!arguments.count("project_id")) {
            for (const auto& p : context.projects) rows.push_back({{"project_id", p.id}, {"name", p.name}});
        } else {
            const auto* resolved = project();
            // This refusal is specific, as the run can correct itself by choosing another listed
            // id.
            if (!resolved) return refusal(kUnknownProject);
            for (const auto* chat : chats(*resolved))
                rows.push_back({{"conversation_id", chat->id.text()},
                                {"title", TessalConversationRequestContext::bytePrefix(chat->title, 200)}});
        }
        return DevelopmentExternalResult(TessalChatHandoffTools::encodedMetadata(rows), false);
    }
    if (call.function.name != TessalChatHandoffTools::prepareName) return refusal("This chat tool is unavailable.");

    // The chooser will be shown for the open chat, so the asking chat must still be the selected
    // one.
    if (with_.chats->selectedID() != sourceID) return refusal(kGeneralRefusal);
    if (!onlyArguments(arguments, {"project_id", "conversation_id", "request"})) return refusal(kGeneralRefusal);
    const auto* resolved = project();
    if (!resolved) return refusal(kGeneralRefusal);
    const auto request = arguments.find("request");
    const std::string* requestText = request == arguments.end() ? nullptr : request->second.stringValue();
    // Trimmed, as the sheet checks it, so that a request the sheet accepts is never refused here.
    if (!requestText || text::trimmed(*requestText).empty() || requestText->find('\0') != std::string::npos)
        return refusal(kGeneralRefusal);
    // Both limits apply, because one visible character can take many bytes: a family emoji joined
    // from four people is one grapheme but 25 bytes in UTF-8.
    const std::string trimmedRequest = text::trimmed(*requestText);
    if (trimmedRequest.size() > TessalChatHandoffContext::requestBytes ||
        text::graphemeCount(trimmedRequest) > TessalChatHandoffContext::requestCharacters)
        return refusal(kGeneralRefusal);
    if (resolved->sourceFolders.empty()) return refusal(kGeneralRefusal);
    const auto* current = selectedChat();
    // The conditions the sheet would fail on are tested now, so the run learns of them while it
    // can still react.
    if (current) {
        const auto path = current->projectPath ? current->projectPath : current->workspacePath;
        if (path && *path == resolved->path) return refusal(kGeneralRefusal);
        if (current->queuedMessages && !current->queuedMessages->empty()) return refusal(kGeneralRefusal);
    }
    // A draft would be unsent text that differs from the tool's request, and canPrepareChatHandoff
    // would refuse it later.
    if (!text::trimmed(with_.composer->draft()).empty()) return refusal(kGeneralRefusal);
    // Without conversation_id the hand-off goes to a new chat in the project's first source
    // folder.
    TessalChatHandoffSelection selection{resolved->path, resolved->sourceFolders.front(), std::nullopt};
    if (const auto chosen = arguments.find("conversation_id"); chosen != arguments.end()) {
        const std::string* idText = chosen->second.stringValue();
        // Requires the 36 characters of the hyphenated form, which is how the list tool writes its
        // ids. A value that is not a string is refused in the same way.
        const auto id = idText && idText->size() == 36 ? Uuid::parse(*idText) : std::nullopt;
        if (!id) return refusal(kDestinationBusy);
        // Built again at this moment, so a chat that has become busy since it was listed is
        // refused, as is one beyond the 40 newest.
        const auto listed = chats(*resolved);
        const auto found =
            std::find_if(listed.begin(), listed.end(), [&](const Conversation* c) { return c->id == *id; });
        if (found == listed.end() || !(*found)->workspacePath) return refusal(kDestinationBusy);
        // The chat's own folder replaces the default, because prepareChatHandoff finds existing
        // chats by exact folder.
        selection.workspacePath = *(*found)->workspacePath;
        selection.conversationID = *id;
    }
    // Replaces a hand-off parked earlier. The response identity is stored with it, so that
    // presentPendingChatHandoff can tell which response has to end first.
    with_.flow->pendingNativeChatHandoff = TessalPendingChatHandoff{
        context.response, TessalChatHandoffPresentation{sourceID, *requestText, selection, false}};
    return DevelopmentExternalResult(
        "Handoff chooser prepared. It will open after this response completes. No request "
        "has been sent and no work has started in the destination.",
        false);
}

// Called with the generation that has ended. True means that the chooser was opened; a hand-off
// parked by another generation is left in place.
bool TessalHandoffModel::presentPendingChatHandoff(const Uuid& generationID, bool completed) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    auto& pending = with_.flow->pendingNativeChatHandoff;
    if (!pending || pending->response.generationID != generationID) return false;
    // Copied first, because pending refers to the flow's own slot, which is emptied next. It is
    // emptied whatever follows, so a hand-off that cannot be shown now does not turn up later.
    const TessalPendingChatHandoff parked = *pending;
    pending.reset();
    if (!completed || with_.quitState->isQuitting()) return false;
    const Uuid chat = parked.response.conversationID;
    // The user may have changed chats, typed a draft or queued a message while the response was
    // finishing, so these conditions are tested again before the sheet interrupts.
    if (with_.chats->selectedID() != chat || with_.sidebar->sidebarOrganization().isConversationArchived(chat))
        return false;
    if (!text::trimmed(with_.composer->draft()).empty()) return false;
    if (const auto* selected = selectedChat();
        selected && selected->queuedMessages && !selected->queuedMessages->empty())
        return false;
    with_.flow->setChatHandoffPresentation(parked.presentation);
    return true;
}

// Drops the parked hand-off without showing it, but leaves one that belongs to a different
// generation.
void TessalHandoffModel::dismissPendingChatHandoff(const Uuid& generationID) {
    auto& pending = with_.flow->pendingNativeChatHandoff;
    if (pending && pending->response.generationID == generationID) pending.reset();
}

// Marks the draft as the request of a finished hand-off. The chat and the text must match at this
// moment, and routeChatHandoffIfRequested compares both again, so an edited draft loses the
// exemption.
void TessalHandoffModel::prepareChatHandoffSend(const Uuid& destinationID, const std::string& request) {
    if (with_.chats->selectedID() != destinationID || with_.composer->draft() != request) return;
    with_.flow->preparedChatHandoffDraft = TessalPreparedChatHandoffDraft{destinationID, request};
}

}  // namespace tessal
