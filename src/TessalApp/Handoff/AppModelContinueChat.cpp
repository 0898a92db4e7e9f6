// Continuing a saved chat in a new one: a copy with new identities in the same sidebar
// folder, the agent task's checkpoint forked to it, the history saved, the copy selected.
// Complete or nothing: sidebar, then checkpoint, then history, undone in reverse.

#include <algorithm>
#include <filesystem>

#include "Platform/Error.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Projects/TessalSidebarState.h"
#include "TessalConversation/Completion/TessalDevelopmentContinuationHistory.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskFork.h"

namespace tessal {
namespace {

// The folder as the sidebar records it: lexically standardised, no trailing separator.
std::string standardDirectory(const std::string& path) {
    // "/a/b/../c/" first becomes "/a/c/" and then "/a/c". The size test keeps the root "/" from
    // being trimmed to nothing.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// The copy with new identities; none when two messages share an id.
std::optional<Conversation> continuedChat(const Conversation& source, ComposerMode mode) {
    // All new ids are assigned before any message is copied, so that a parent reference, a context
    // key or the compaction mark can be translated wherever its message stands in the list.
    std::map<Uuid, Uuid> identities;
    for (const auto& message : source.messages)
        if (!identities.emplace(message.id, Uuid::random()).second) return std::nullopt;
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
        // A parent that isn't among the copied messages is dropped; the copy never keeps an id
        // from the source here.
        if (message.parentResponseID)
            if (const auto parent = identities.find(*message.parentResponseID); parent != identities.end())
                copied.parentResponseID = parent->second;
        copy.messages.push_back(std::move(copied));
    }
    if (source.contextByMessageID) {
        copy.contextByMessageID.emplace();
        // Keys are message ids as text. An entry whose key doesn't parse or names no message of
        // this chat is left out.
        for (const auto& [key, value] : *source.contextByMessageID)
            if (const auto id = Uuid::parse(key))
                if (const auto mapped = identities.find(*id); mapped != identities.end())
                    (*copy.contextByMessageID)[mapped->second.text()] = value;
    }
    // The summary is carried over only together with its end mark. Without a matching message the
    // copy has its full messages and no compaction.
    if (source.compaction)
        if (const auto through = identities.find(source.compaction->throughMessageID); through != identities.end())
            copy.compaction =
                TessalConversationCompaction(source.compaction->summary, through->second, source.compaction->createdAt);
    return copy;
}

}  // namespace

// Answers whether the chat can be continued without changing anything. continueChat doesn't call
// this; it repeats the availability and workspace tests itself, because the state may have moved
// on since the question was asked.
bool AppModel::canContinueChat(const Uuid& id) const {
    const auto availability = chatActions_->availability(id);
    if (!availability || !availability->navigation.canContinue) return false;
    const auto found = std::find_if(conversations_.begin(), conversations_.end(),
                                    [&id](const Conversation& conversation) { return conversation.id == id; });
    if (found == conversations_.end()) return false;
    // A chat without a folder has no workspace to look for, so the tests below don't apply to it.
    if (!found->workspacePath) return true;
    const std::string folder = standardDirectory(*found->workspacePath);
    // A chat without a project path is treated as belonging to the project named by its own
    // folder.
    const std::string project = found->projectPath ? *found->projectPath : *found->workspacePath;
    const auto& organization = sidebarState_->sidebarOrganization();
    // The folder must be among the project's source folders only when the sidebar knows the
    // project; otherwise the disk and workspace tests alone decide.
    if (organization.contains(SidebarItem::project(project))) {
        const auto folders = organization.projectSourceFolders(project);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) return false;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return false;
    const auto resolved = std::filesystem::canonical(folder, error);
    // The open workspaces are looked up by their canonical path, so a folder reached through a
    // link has to be resolved first.
    return !error && workspaceState_->developmentWorkspaces.count(resolved.string()) > 0;
}

// Returns the new chat's id, or none when nothing was continued. Plan mode, an unavailable chat
// and duplicate message ids are refused without setting an error here; a missing workspace or a
// failure while preparing the fork sets one.
std::optional<Uuid> AppModel::continueChat(const Uuid& id, ComposerMode mode) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (mode == ComposerMode::plan) return std::nullopt;
    const auto availability = chatActions_->availability(id);
    if (!availability || !availability->navigation.canContinue) return std::nullopt;
    const Conversation* found = conversation(id);
    if (!found) return std::nullopt;
    // Taken by value, so the later steps don't depend on a pointer into conversations_, which is
    // changed further down.
    const Conversation source = *found;
    auto copy = continuedChat(source, mode);
    if (!copy) return std::nullopt;

    std::optional<TessalDevelopmentTaskFork> fork;
    try {
        if (source.workspacePath) {
            std::error_code error;
            const auto resolved = std::filesystem::canonical(*source.workspacePath, error);
            const auto workspace = workspaceState_->developmentWorkspaces.find(error ? "" : resolved.string());
            if (workspace == workspaceState_->developmentWorkspaces.end() || !workspace->second)
                throw Error(
                    TessalAppText::string("statusOpenProjectForEdits", "Open this project to enable local edits."));
            // The "continue" request is added to this local list alone, to obtain the context that
            // such a request would have. Neither the source chat nor the copy receives the
            // message.
            auto messages = source.messages;
            messages.push_back(ChatMessage(Uuid::random(), TessalChatMessageRole::user, "continue"));
            const auto context = TessalDevelopmentContinuationHistory::context("continue", messages);
            // Without earlier responses to build on there is no checkpoint to fork, and the chat
            // is continued as a plain copy.
            if (context && !context->priorResponseIDs.empty()) {
                const auto history = TessalConversationCompactionCommand::taskHistory(copy->messages);
                const TessalConversationResponseOwnership ownership(copy->messages);
                const auto owned = [&](const ChatMessage& message) {
                    return ownership.ownedMessageIDs.count(message.id) > 0;
                };
                // Searches backwards for the newest assistant message that isn't listed as owned.
                // The list comes from the copy, so the id found is already the new one. When there
                // is none, fork stays empty.
                const auto destination = std::find_if(history.rbegin(), history.rend(), [&](const ChatMessage& m) {
                    return m.role == "assistant" && !owned(m);
                });
                // The last of the prior responses is the source of the fork. A throw from here
                // reaches the catch below while sidebar and history are still untouched, so
                // nothing has to be undone.
                if (destination != history.rend())
                    fork = TessalDevelopmentTaskFork::prepare(
                        *workspace->second, {source.id, context->priorResponseIDs.back(), context, {}},
                        {copy->id, destination->id, std::nullopt, {}});
            }
        }
    } catch (...) {
        setErrorMessage(errorSentence(std::current_exception()));
        return std::nullopt;
    }

    // Must be a copy and not a reference, since the next step changes the organization that it has
    // to bring back.
    const SidebarOrganization remembered = sidebarState_->sidebarOrganization();
    const auto rollBackSidebar = [&] {
        return changeSidebarOrganization([&](SidebarOrganization& organization) { organization = remembered; });
    };
    // The copy is registered before it is moved. A source outside any folder leaves the copy where
    // registration put it.
    if (!changeSidebarOrganization([&](SidebarOrganization& organization) {
            const auto folder = organization.folderID(SidebarItem::conversation(source.id));
            organization.registerConversation(copy->id);
            if (folder) organization.move(SidebarItem::conversation(copy->id), folder);
        }))
        return std::nullopt;
    const auto removeCheckpoint = [&] {
        try {
            if (fork) fork->removeCreatedCheckpoint();
        } catch (...) {
            setErrorMessage(errorSentence(std::current_exception()));
        }
    };
    // The failure text is taken before the rollback and shown only if the rollback succeeds, so it
    // doesn't cover an error from the rollback. The checkpoint is removed even though save threw,
    // as part of it may have been written.
    if (fork) try {
            fork->save();
        } catch (...) {
            const std::string failure = errorSentence(std::current_exception());
            if (rollBackSidebar()) setErrorMessage(failure);
            removeCheckpoint();
            return std::nullopt;
        }

    const auto kept = conversations_;
    conversations_.insert(conversations_.begin(), *copy);
    conversationChanged(copy->id);
    // The selection moves only after the history is saved, so a failed save leaves the user in the
    // chat they were in.
    if (saveHistory()) {
        selectConversationID(copy->id, true);
        return copy->id;
    }
    conversations_ = kept;
    emit conversationsChanged();
    // Read before the rollback, which may itself change the error shown. The list is already back
    // at this point; the sidebar and then the checkpoint follow.
    const auto shown = workspaceError() ? std::optional(workspaceError()->message) : std::nullopt;
    if (rollBackSidebar()) setErrorMessage(shown);
    removeCheckpoint();
    return std::nullopt;
}

}  // namespace tessal
