// Handing a chat off to a project: opening the sheet, the destinations it offers, the
// readiness test, the default request, and the transaction that writes the destination
// chat with its exact inverse. Main thread, synchronous.

#include <QQmlEngine>
#include <algorithm>
#include <filesystem>

#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Handoff/TessalChatHandoffContext.h"
#include "TessalApp/Handoff/TessalChatHandoffSheetState.h"
#include "TessalApp/Projects/TessalSidebarState.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"

namespace tessal {
namespace {

// The pointer leads into the given vector and is valid only until that vector is changed.
const Conversation* findChat(const std::vector<Conversation>& conversations, const Uuid& id) {
    const auto found = std::find_if(conversations.begin(), conversations.end(),
                                    [&id](const Conversation& conversation) { return conversation.id == id; });
    return found == conversations.end() ? nullptr : &*found;
}

bool hasQueued(const Conversation* conversation) {
    // No chat, no queue and an empty queue all count as nothing queued.
    return conversation && conversation->queuedMessages && !conversation->queuedMessages->empty();
}

std::string unavailableText() {
    return TessalAppText::string("handoffUnavailable", "The selected project or chat is no longer available.");
}

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

QObject* AppModel::makeChatHandoffSheet() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto& presentation = handoff_->chatHandoffPresentation();
    if (!presentation) return nullptr;
    auto* state = new TessalChatHandoffSheetState(this, *presentation);
    // Hands the object to the QML engine's ownership; this method keeps no pointer to it and
    // nothing here deletes it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    return state;
}

void AppModel::presentChatHandoff(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto availability = chatActions_->availability(id);
    if (!availability || !availability->navigation.canContinue) return;
    // Just the source chat is filled in. With no initial request, chatHandoffDefaultRequest takes
    // its text from the chat's messages.
    handoff_->setChatHandoffPresentation(TessalChatHandoffPresentation{id, std::nullopt, std::nullopt, false});
}

std::vector<std::string> AppModel::chatHandoffProjects() const {
    std::vector<std::string> projects;
    // A project is offered only if at least one of its source folders is a directory on disk at
    // this moment.
    for (const auto& path : sidebarState_->sidebarOrganization().allProjects())
        if (!chatHandoffSourceFolders(path).empty()) projects.push_back(path);
    return projects;
}

std::vector<std::string> AppModel::chatHandoffSourceFolders(const std::string& projectPath) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    // A project that the sidebar doesn't hold yields no folders, which also keeps it out of
    // prepareChatHandoff.
    if (projectPath.empty() || !organization.contains(SidebarItem::project(projectPath))) return {};
    std::vector<std::string> folders;
    for (const auto& folder : organization.projectSourceFolders(projectPath))
        if (isDirectory(folder)) folders.push_back(folder);
    return folders;
}

std::vector<const Conversation*> AppModel::chatHandoffConversations(const TessalChatHandoffSelection& selection) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    std::vector<const Conversation*> chats;
    for (const auto* chat : sidebarProjectConversations(selection.projectPath)) {
        // The folders are compared as text, without resolving links, so both sides must be spelled
        // the same way.
        if (!chat->workspacePath || *chat->workspacePath != selection.workspacePath) continue;
        // A chat with no recorded mode is accepted; a recorded mode must be agent.
        if (chat->mode && *chat->mode != toRaw(ComposerMode::agent)) continue;
        if (organization.isConversationArchived(chat->id) || isSidebarConversationActive(chat->id)) continue;
        if (hasQueued(chat)) continue;
        chats.push_back(chat);
    }
    // Newest first. Being stable, the sort keeps chats with equal dates in the order in which the
    // sidebar gave them.
    std::stable_sort(chats.begin(), chats.end(),
                     [](const Conversation* a, const Conversation* b) { return a->updatedAt > b->updatedAt; });
    return chats;
}

// A query without side effects. prepareChatHandoff asks it again on submission, since a run, a
// draft or an approval may have appeared while the sheet was open.
bool AppModel::canPrepareChatHandoff(const TessalChatHandoffPresentation& presentation) const {
    if (!chatActions_->availability(presentation.sourceID)) return false;
    if (const std::string draft = text::trimmed(composer_->draft()); !draft.empty()) {
        // A request typed into the composer and diverted to the sheet is not an unsent draft.
        if (selectedConversationID_ != presentation.sourceID || !presentation.initialRequest ||
            text::trimmed(*presentation.initialRequest) != draft)
            return false;
    }
    if (!conversationsModel_->canTransitionForegroundConversation()) return false;
    if (interactions_->pendingCommandApproval()) return false;
    if (isSidebarConversationActive(presentation.sourceID)) return false;
    if (composer_->isEditingQueuedMessage() || !composer_->pendingSteeringIDs().empty()) return false;
    // The source need not be the selected chat, so both are tested for queued messages.
    if (hasQueued(findChat(conversations_, presentation.sourceID)) || hasQueued(selectedConversation())) return false;
    if (!composerAttachments_->attachedFiles.empty() || composerAttachments_->hasDrafts() || isImportingAttachments())
        return false;
    if (workspaceState_->isLoadingWorkspace()) return false;
    return voice_->phase() == TessalVoicePhase::idle;
}

// Gives the initial request if there is one, else the newest user message that is neither a
// compaction command nor a continuation request. If "fix the tests" is followed by a continuation
// request, the result is "fix the tests". It is empty when the chat is gone or no message
// qualifies.
std::string AppModel::chatHandoffDefaultRequest(const TessalChatHandoffPresentation& presentation) const {
    if (presentation.initialRequest) return *presentation.initialRequest;
    const auto* source = findChat(conversations_, presentation.sourceID);
    if (!source) return {};
    for (auto message = source->messages.rbegin(); message != source->messages.rend(); ++message)
        if (message->role == "user" && !TessalConversationCompactionCommand::parse(message->content) &&
            !TessalDevelopmentContinuationContext::isContinuationRequest(message->content))
            return message->content;
    return {};
}

// Validates everything first and then writes in order: sidebar, list, history. Each refusal before
// the sidebar step leaves the chats as they were. The returned transaction is what
// restorePreparedChatHandoff needs to reverse the write.
std::optional<TessalChatHandoffTransaction> AppModel::prepareChatHandoff(const TessalChatHandoffRequest& request) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto refuse = [this](const std::string& message) -> std::optional<TessalChatHandoffTransaction> {
        setErrorMessage(message);
        return std::nullopt;
    };
    const std::string busy = TessalAppText::string(
        "handoffBusy", "Finish active work and keep or clear drafts and queued messages before handing off.");
    if (!canPrepareChatHandoff(request.source)) return refuse(busy);
    const auto* found = findChat(conversations_, request.source.sourceID);
    if (!found) return refuse(busy);
    // A copy, because found points into conversations_, which is changed below.
    const Conversation source = *found;
    if (const auto error = TessalChatHandoffContext::requestError(request.prompt)) return refuse(*error);
    const auto& destination = request.destination;
    const auto projects = chatHandoffProjects();
    const auto folders = chatHandoffSourceFolders(destination.projectPath);
    // The lists are built anew, so a folder or project that disappeared after the user chose it is
    // caught here.
    if (std::find(projects.begin(), projects.end(), destination.projectPath) == projects.end() ||
        std::find(folders.begin(), folders.end(), destination.workspacePath) == folders.end())
        return refuse(unavailableText());
    // A source without a project path is taken to belong to its own folder. Handing off to the
    // project it is already in is refused.
    const auto sourceProject = source.projectPath ? source.projectPath : source.workspacePath;
    if (sourceProject && *sourceProject == destination.projectPath) return refuse(unavailableText());
    std::optional<Conversation> existing;
    // The existing chat must still pass the filter that chatHandoffConversations applies, so one
    // that has since been archived, become active or gained queued messages is refused, as is the
    // source itself.
    if (destination.conversationID) {
        for (const auto* chat : chatHandoffConversations(destination))
            if (chat->id == *destination.conversationID && chat->id != source.id) existing = *chat;
        if (!existing) return refuse(unavailableText());
    }
    Conversation written;
    if (existing) {
        written = *existing;
    } else {
        written.id = Uuid::random();
        // Counted in graphemes, so a prompt of 60 loses its last 6 and a combined character isn't
        // cut in half.
        written.title = text::graphemePrefix(text::trimmed(request.prompt), 54);
        written.workspacePath = destination.workspacePath;
    }
    written.projectPath = destination.projectPath;
    written.mode = std::string(toRaw(ComposerMode::agent));
    written.isUnread.reset();
    // What is added is a reference to the source chat, as an assistant message. The prompt isn't
    // written here; handOffChat puts it into the composer.
    written.messages.push_back(
        ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, TessalChatHandoffContext::reference(source)));
    written.updatedAt = handoffDate(Date::now());
    // Keeps the chat as written and as it was before; an empty second value means that the chat is
    // new, and undoing then removes it.
    TessalChatHandoffTransaction transaction{written, existing, source.id};
    // Only a new chat needs registering. If that fails, the list hasn't been touched and there is
    // nothing to reverse.
    if (!existing &&
        !changeSidebar([&](SidebarOrganization& organization) { organization.registerConversation(written.id); }))
        return std::nullopt;
    // An existing chat is replaced where it stands; a new one goes to the front.
    if (auto* chat = conversation(written.id))
        *chat = written;
    else
        conversations_.insert(conversations_.begin(), written);
    conversationChanged(written.id);
    if (saveHistory()) return transaction;
    // An unwritable history shows no error of its own.
    const std::string message = workspaceError() ? workspaceError()->message
                                                 : TessalAppText::string("handoffHistoryUnavailable",
                                                                         "The chat could not be handed off while "
                                                                         "conversation history needs recovery.");
    // The message was picked before this call, since restoring saves the history again and may
    // change the error. It is set afterwards so that it is the one left showing.
    restorePreparedChatHandoff(transaction);
    setErrorMessage(message);
    return std::nullopt;
}

// Reverses prepareChatHandoff, both after its own failed save and when handOffChat can't activate
// the chat.
void AppModel::restorePreparedChatHandoff(const TessalChatHandoffTransaction& transaction) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto* chat = conversation(transaction.destination.id);
    // A chat that is gone or no longer matches what was written is left alone, so that later
    // changes to it aren't overwritten.
    if (!chat || !transaction.matches(*chat)) return;
    if (!transaction.previousDestination) {
        // Erasing invalidates chat, so this branch goes by the id in the transaction from here on.
        std::erase_if(conversations_, [&](const Conversation& c) { return c.id == transaction.destination.id; });
        emit conversationsChanged();
        bumpRevision();
        changeSidebar([&](SidebarOrganization& organization) {
            organization.removeItem(SidebarItem::conversation(transaction.destination.id));
        });
    } else {
        *chat = *transaction.previousDestination;
        conversationChanged(chat->id);
    }
    saveHistory();
}

}  // namespace tessal
