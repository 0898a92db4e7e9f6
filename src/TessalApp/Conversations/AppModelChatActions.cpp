// The actions on one chat that its menus offer: the availability record and the
// navigation guard, pinning, export, archiving, sections and the unread mark.

#include <algorithm>

#include "Platform/Collation.h"
#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

const Conversation* findConversation(const std::vector<Conversation>& conversations, const Uuid& id) {
    const auto found = std::find_if(conversations.begin(), conversations.end(),
                                    [&id](const Conversation& conversation) { return conversation.id == id; });
    // Points into the vector itself, so it must not be kept across a change to the conversations.
    return found == conversations.end() ? nullptr : &*found;
}

// A null chat, an unset list and an empty list count alike as nothing queued, so a failed lookup
// can be passed straight in.
bool hasQueuedMessages(const Conversation* conversation) {
    return conversation && conversation->queuedMessages && !conversation->queuedMessages->empty();
}

}  // namespace

// The gate the other chat actions pass first: none while shutting down, for an id not in the
// history, and for an archived chat. The title and flags are a snapshot of this moment, which is
// why actions call it again instead of keeping a record.
std::optional<TessalChatActionAvailability> AppModel::chatActions(const Uuid& id) const {
    if (isShuttingDown_) return std::nullopt;
    const auto* conversation = findConversation(conversations_, id);
    if (!conversation) return std::nullopt;
    const auto& organization = sidebarState_->sidebarOrganization();
    if (organization.isConversationArchived(id)) return std::nullopt;
    TessalChatActionAvailability availability;
    availability.conversationID = id;
    availability.title = conversation->title;
    availability.isPinned = organization.isPinned(SidebarItem::conversation(id));
    availability.navigation.canContinue = canNavigateFromChat(id);
    // Archiving the selected chat also leaves it, so it has to meet the full navigation guard,
    // including an empty draft and no attachments.
    if (selectedConversationID_ == id)
        availability.navigation.canArchive = availability.navigation.canContinue;
    else
        // The composer and its attachments belong to the selected chat: only running
        // work and queued messages keep another chat from the archive.
        availability.navigation.canArchive = !isSidebarConversationActive(id) && !hasQueuedMessages(conversation);
    return availability;
}

// Looks at two chats at once, the one named by `id` and the selected one, plus the composer they
// share. A half-typed draft therefore turns this false for a chat that is not on screen as well.
bool AppModel::canNavigateFromChat(const Uuid& id) const {
    if (!canTransitionForegroundConversation()) return false;
    if (isSideChatGenerating(id) || isSidebarConversationActive(id)) return false;
    if (composer_->isEditingQueuedMessage()) return false;
    if (!composer_->pendingSteeringIDs().empty()) return false;
    if (hasQueuedMessages(findConversation(conversations_, id))) return false;
    // When `id` is the selected chat this repeats the test above; otherwise both chats must have
    // empty queues.
    if (hasQueuedMessages(selectedConversation())) return false;
    // A draft of spaces or line breaks counts as empty and does not hold the user back.
    if (!text::isWhitespaceOrEmpty(composer_->draft())) return false;
    if (!composerAttachments_->attachedFiles.empty() || composerAttachments_->hasDrafts() || isImportingAttachments())
        return false;
    return !workspaceState_->isLoadingWorkspace();
}

bool AppModel::toggleChatPin(const Uuid& id) {
    if (!chatActions(id)) return false;
    const auto item = SidebarItem::conversation(id);
    const bool wasPinned = sidebarState_->sidebarOrganization().isPinned(item);
    toggleSidebarPin(item);
    // Reads the pin back instead of assuming the toggle took effect: true means the state really
    // flipped.
    return sidebarState_->sidebarOrganization().isPinned(item) != wasPinned;
}

std::optional<TessalChatExport> AppModel::chatExport(const Uuid& id) const {
    if (!chatActions(id)) return std::nullopt;
    const auto* conversation = findConversation(conversations_, id);
    if (!conversation) return std::nullopt;
    return TessalChatExport::of(*conversation, {TessalAppText::string("headerExportUser", "You"),
                                                TessalAppText::string("headerExportAssistant", "Tessal"),
                                                TessalAppText::string("headerExportAttachments", "Attachments")});
}

// Takes availability afresh, then archives, then leaves the chat. A refused sidebar change returns
// before the selection is touched, so the user stays where they were.
bool AppModel::archiveChat(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto availability = chatActions(id);
    if (!availability || !availability->navigation.canArchive) return false;
    if (!changeSidebar([&](SidebarOrganization& organization) {
            // Registered and archived within one sidebar change, so both steps stand or fall with
            // that change's result.
            organization.registerConversation(id);
            organization.archiveConversations({id});
        }))
        return false;
    // Tested after the change went through; archiving a chat in the background leaves the
    // selection alone.
    if (selectedConversationID_ == id) newConversation();
    return true;
}

// Sections and the unread mark.

std::vector<SidebarFolder> AppModel::chatSectionFolders() const {
    // Follows the language of the application's own texts, so sections sort the way the
    // surrounding menu reads.
    const locale::Collation collation(toRaw(resolved(tessalResourceLanguageSelection())));
    std::vector<std::pair<std::string, SidebarFolder>> named;
    for (const auto& folder : sidebarState_->sidebarOrganization().folders())
        named.emplace_back(chatSectionName(folder.id), folder);
    // Each name's sort key once; ties by code point.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(named.size());
    // Pairs a sort key with the folder's index in `named`. The sort then moves small pairs, and
    // the index leads back to both the name and the folder.
    for (std::size_t i = 0; i < named.size(); ++i) keys.emplace_back(collation.sortKey(named[i].first), i);
    // Stable, so two sections with the same full name keep the order the sidebar gives them.
    std::stable_sort(keys.begin(), keys.end(), [&named](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return named[a.second].first < named[b.second].first;
    });
    std::vector<SidebarFolder> result;
    result.reserve(keys.size());
    for (const auto& key : keys) result.push_back(named[key.second].second);
    return result;
}

// Joins the names along the folder's breadcrumb: "Work" followed by "Clients" gives "Work /
// Clients". An empty breadcrumb gives an empty name.
std::string AppModel::chatSectionName(const Uuid& folderID) const {
    std::string name;
    for (const auto& folder : sidebarState_->sidebarOrganization().breadcrumb(folderID)) {
        if (!name.empty()) name += " / ";
        name += folder.name;
    }
    return name;
}

// An unset `folderID` is passed on as it is and stands for no section, the choice the menu offers
// as its first entry.
bool AppModel::moveChatToSection(const Uuid& id, const std::optional<Uuid>& folderID) {
    if (!chatActions(id)) return false;
    return moveSidebarItem(SidebarItem::conversation(id), folderID);
}

bool AppModel::markChatUnread(const Uuid& id) { return chatActions(id) && setChatUnread(id, true); }

}  // namespace tessal
