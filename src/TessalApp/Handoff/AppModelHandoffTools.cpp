// The agent's two hand-off tools: listing the sidebar's projects and their chats (no
// paths), and parking a hand-off chooser that opens only after the response completed.
// Nothing is written to any chat and nothing starts before the user submits the sheet.
// Every call comes to the main thread from the agent's worker.

#include <algorithm>

#include "Platform/Collation.h"
#include "Platform/Error.h"
#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Handoff/TessalChatHandoffContext.h"
#include "TessalApp/Projects/TessalSidebarState.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {
namespace {

// Both caps apply after sorting, so the projects last in path order and the chats updated longest
// ago are the ones left out.
constexpr std::size_t kProjects = 50;
constexpr std::size_t kChats = 40;
// Most checks of the prepare tool answer with this one text, so the reply does not tell which of
// them failed.
constexpr const char* kGeneralRefusal = "A saved destination and a bounded request are required.";
constexpr const char* kUnknownProject = "Choose a project_id returned by tessal_list_project_chats.";
constexpr const char* kDestinationBusy = "The destination chat is unavailable or busy.";

// The flag is true for refusals and false in the two results that succeed.
DevelopmentExternalResult refusal(const char* text) { return DevelopmentExternalResult(text, true); }

// Checks names only: an empty object passes, and whether a value is present and is a string is
// tested where it is read.
bool onlyArguments(const DevelopmentJSONObject& arguments, std::initializer_list<std::string_view> names) {
    return std::all_of(arguments.begin(), arguments.end(), [&](const auto& member) {
        return std::find(names.begin(), names.end(), member.first) != names.end();
    });
}

}  // namespace

// Takes a snapshot that gives the agent ids in place of paths. An id is a position in the sorted
// list, so with /a and /b the second is project-2, and it has meaning only together with this
// context: a project added later can shift the numbers of a new one.
TessalChatHandoffToolContext AppModel::chatHandoffToolContext(const TessalResponseIdentity& response) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    // A copy, so sorting and cutting it leave the sidebar's own order alone.
    auto paths = organization.allProjects();
    // Scalar order of the canonical forms.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const std::string& a, const std::string& b) { return text::nfc(a) < text::nfc(b); });
    if (paths.size() > kProjects) paths.resize(kProjects);
    TessalChatHandoffToolContext context{response, {}};
    for (std::size_t index = 0; index < paths.size(); ++index)
        context.projects.push_back(
            {"project-" + std::to_string(index + 1), paths[index],
             TessalConversationRequestContext::bytePrefix(organization.projectDisplayName(paths[index]), 160),
             organization.projectSourceFolders(paths[index])});
    return context;
}

// Runs either tool against the snapshot the ids came from, but checks each answer against the
// present sidebar. Bad input comes back as a refusal the agent can read; only a response that no
// longer owns the interactive work ends in an exception.
DevelopmentExternalResult AppModel::executeChatHandoffTool(const DevelopmentToolCall& call,
                                                           const TessalChatHandoffToolContext& context) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!agentRequests_->ownsInteractiveWorkResponse(context.response)) throw CancellationError();
    const auto& arguments = call.function.arguments;
    const auto& organization = sidebarState_->sidebarOrganization();
    // Null covers a missing or non-string id, an id outside the snapshot, a project gone from the
    // sidebar, and one whose source folders changed since the snapshot. The pointer leads into
    // context.projects and must not outlive the context.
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
    // The one rule for which chats may receive a hand-off. The list tool prints this result and
    // the prepare tool looks its conversation_id up in a fresh one, so a chat that was archived,
    // became active or got queued messages in between is refused. So is a chat that falls beyond
    // the newest 40.
    const auto chats = [&](const TessalChatHandoffToolProject& resolved) {
        std::vector<const Conversation*> kept;
        for (const auto* chat : sidebar_->sidebarProjectConversations(resolved.path)) {
            // A chat with no saved mode counts as an agent chat; the source chat can never be its
            // own destination.
            if (chat->id == sourceID || (chat->mode && *chat->mode != toRaw(ComposerMode::agent))) continue;
            if (!chat->workspacePath || std::find(resolved.sourceFolders.begin(), resolved.sourceFolders.end(),
                                                  *chat->workspacePath) == resolved.sourceFolders.end())
                continue;
            if (organization.isConversationArchived(chat->id) || isChatActiveInSidebar(chat->id)) continue;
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
        // Without project_id the tool lists projects, with it the chats of that project. A
        // project_id that does not resolve is refused rather than read as a request for the
        // project list.
        if (!arguments.count("project_id")) {
            for (const auto& p : context.projects) rows.push_back({{"project_id", p.id}, {"name", p.name}});
        } else {
            const auto* resolved = project();
            if (!resolved) return refusal(kUnknownProject);
            for (const auto* chat : chats(*resolved))
                rows.push_back({{"conversation_id", chat->id.text()},
                                {"title", TessalConversationRequestContext::bytePrefix(chat->title, 200)}});
        }
        return DevelopmentExternalResult(TessalChatHandoffTools::encodedMetadata(rows), false);
    }
    if (call.function.name != TessalChatHandoffTools::prepareName) return refusal("This chat tool is unavailable.");

    // The chooser belongs to the chat the user is looking at, so a response from a chat no longer
    // selected cannot park one.
    if (selectedConversationID_ != sourceID) return refusal(kGeneralRefusal);
    if (!onlyArguments(arguments, {"project_id", "conversation_id", "request"})) return refusal(kGeneralRefusal);
    const auto* resolved = project();
    if (!resolved) return refusal(kGeneralRefusal);
    const auto request = arguments.find("request");
    const std::string* requestText = request == arguments.end() ? nullptr : request->second.stringValue();
    // Trimmed, as the sheet checks it, so that a request the sheet accepts is never refused here.
    if (!requestText || text::trimmed(*requestText).empty() || requestText->find('\0') != std::string::npos)
        return refusal(kGeneralRefusal);
    const std::string trimmedRequest = text::trimmed(*requestText);
    // Both limits must hold: 3,000 characters of four bytes each make exactly 12,000 bytes and
    // pass, while 3,001 plain letters are only 3,001 bytes and are refused.
    if (trimmedRequest.size() > TessalChatHandoffContext::requestBytes ||
        text::graphemeCount(trimmedRequest) > TessalChatHandoffContext::requestCharacters)
        return refusal(kGeneralRefusal);
    // Keeps front() valid where the selection is built.
    if (resolved->sourceFolders.empty()) return refusal(kGeneralRefusal);
    const auto* current = selectedConversation();
    if (current) {
        const auto path = current->projectPath ? current->projectPath : current->workspacePath;
        if (path && *path == resolved->path) return refusal(kGeneralRefusal);
        if (current->queuedMessages && !current->queuedMessages->empty()) return refusal(kGeneralRefusal);
    }
    // Text the user has begun to type blocks the hand-off, here and again when the chooser is
    // about to open.
    if (!text::trimmed(composer_->draft()).empty()) return refusal(kGeneralRefusal);
    // Without a conversation_id the selection names the project's first source folder and no chat.
    TessalChatHandoffSelection selection{resolved->path, resolved->sourceFolders.front(), std::nullopt};
    if (const auto chosen = arguments.find("conversation_id"); chosen != arguments.end()) {
        const std::string* idText = chosen->second.stringValue();
        // Only text of exactly 36 characters reaches the parser; other spellings of an id are
        // refused as a busy destination.
        const auto id = idText && idText->size() == 36 ? Uuid::parse(*idText) : std::nullopt;
        if (!id) return refusal(kDestinationBusy);
        const auto listed = chats(*resolved);
        const auto found =
            std::find_if(listed.begin(), listed.end(), [&](const Conversation* c) { return c->id == *id; });
        if (found == listed.end() || !(*found)->workspacePath) return refusal(kDestinationBusy);
        // The chosen chat's own folder replaces the default, since a project may have several and
        // the chat may work in another than the first.
        selection.workspacePath = *(*found)->workspacePath;
        selection.conversationID = *id;
    }
    // There is one slot, so a second call replaces the chooser parked before. The request is
    // stored as received; the trimmed copy served the checks only.
    handoff_->pendingNativeChatHandoff = TessalPendingChatHandoff{
        context.response, TessalChatHandoffPresentation{sourceID, *requestText, selection, false}};
    return DevelopmentExternalResult(
        "Handoff chooser prepared. It will open after this response completes. No request "
        "has been sent and no work has started in the destination.",
        false);
}

// Called with the generation that ended; a chooser parked by another generation stays where it is.
bool AppModel::presentPendingChatHandoff(const Uuid& generationID, bool completed) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& pending = handoff_->pendingNativeChatHandoff;
    if (!pending || pending->response.generationID != generationID) return false;
    // Copied first because reset() destroys the value that pending refers to. Clearing before the
    // checks gives each chooser a single chance: if the response failed or the user has moved on,
    // it is dropped, not kept for later.
    const TessalPendingChatHandoff parked = *pending;
    pending.reset();
    if (!completed || isShuttingDown_) return false;
    const Uuid chat = parked.response.conversationID;
    if (selectedConversationID_ != chat || sidebarState_->sidebarOrganization().isConversationArchived(chat))
        return false;
    if (!text::trimmed(composer_->draft()).empty()) return false;
    if (const auto* selected = selectedConversation();
        selected && selected->queuedMessages && !selected->queuedMessages->empty())
        return false;
    handoff_->setChatHandoffPresentation(parked.presentation);
    return true;
}

void AppModel::dismissPendingChatHandoff(const Uuid& generationID) {
    auto& pending = handoff_->pendingNativeChatHandoff;
    // The id is compared so that the end of an older response cannot drop a chooser that a newer
    // one parked.
    if (pending && pending->response.generationID == generationID) pending.reset();
}

}  // namespace tessal
