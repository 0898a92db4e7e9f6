// The actions on one chat that its menus offer: the availability record and the
// navigation guard, pinning, export, archiving, sections, the unread mark and deletion.

#include "TessalApp/Conversations/TessalChatActionsState.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>

#include "Platform/Collation.h"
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
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

// Decides what may be done to a chat and carries it out through the host. The availability record
// is the gate for pinning, export, archiving, sections and the unread mark, and it rests on the
// navigation guard, which reads the runs, composer, attachments and workspace; deletion has checks
// of its own. Answers are computed anew on each call, since the class caches nothing about a chat.
// Changes in the collaborators flow into inputChanged, which folds them into one menuChanged.
bool hasQueuedMessages(const Conversation* conversation) {
    return conversation && conversation->queuedMessages && !conversation->queuedMessages->empty();
}

}  // namespace

TessalChatActionsState::TessalChatActionsState(TessalChatActionsHost& host, Collaborators collaborators,
                                               QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {
    connect(with_.sidebar, &TessalSidebarState::changed, this, &TessalChatActionsState::inputChanged);
    // A null scheduled run is accepted and simply brings no notifications. The other collaborators
    // here are used without such a test, so they must be set before construction.
    if (with_.scheduledRun)
        connect(with_.scheduledRun, &TessalScheduledRunState::changed, this, &TessalChatActionsState::inputChanged);
    connect(with_.composer, &TessalComposerModel::changed, this, &TessalChatActionsState::inputChanged);
    connect(with_.attachments, &TessalComposerAttachmentState::changed, this, &TessalChatActionsState::inputChanged);
    connect(with_.workspace, &TessalWorkspaceState::changed, this, &TessalChatActionsState::inputChanged);
    connect(with_.computerWork, &TessalAgentToolsModel::changed, this, &TessalChatActionsState::inputChanged);
    connect(with_.chats, &TessalChatList::changed, this, &TessalChatActionsState::inputChanged);
    connect(with_.chats, &TessalChatList::selectionChanged, this, &TessalChatActionsState::inputChanged);
    // This callback is not tied to a receiver as the connections above are, so the QPointer stops
    // it from reaching a destroyed object.
    QPointer<TessalChatActionsState> weak(this);
    with_.foregroundRun->subscribe([weak](auto) {
        if (weak) weak->inputChanged();
    });
}

// Folds bursts together: if five inputs change before the event loop runs again, the first queues
// the call and the other four return at the flag.
void TessalChatActionsState::inputChanged() {
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a change caused by one of its slots queues
            // another round instead of being dropped.
            queued_ = false;
            emit menuChanged();
        },
        Qt::QueuedConnection);
}

const Conversation* TessalChatActionsState::findChat(const Uuid& id) const { return with_.chats->find(id); }

std::optional<TessalChatActionAvailability> TessalChatActionsState::availability(const Uuid& id) const {
    if (with_.quitState->isQuitting()) return std::nullopt;
    const auto* conversation = findChat(id);
    if (!conversation) return std::nullopt;
    const auto& organization = with_.sidebar->sidebarOrganization();
    if (organization.isConversationArchived(id)) return std::nullopt;
    TessalChatActionAvailability availability;
    availability.conversationID = id;
    availability.title = conversation->title;
    availability.isPinned = organization.isPinned(SidebarItem::conversation(id));
    availability.navigation.canContinue = canNavigateFromChat(id);
    // Archiving the selected chat also means leaving it, so it has to pass the full guard: a
    // half-typed draft blocks both.
    if (with_.chats->selectedID() == id)
        availability.navigation.canArchive = availability.navigation.canContinue;
    else
        // The composer and its attachments belong to the selected chat: only running
        // work and queued messages keep another chat from the archive.
        availability.navigation.canArchive = !host_.isChatActiveInSidebar(id) && !hasQueuedMessages(conversation);
    return availability;
}

// The first failing check decides. Some checks concern chat `id`, others the composer or the whole
// application, so a draft typed in the selected chat also blocks continuing from a different one.
bool TessalChatActionsState::canNavigateFromChat(const Uuid& id) const {
    if (!host_.canLeaveForegroundChat()) return false;
    if (host_.isSideChatAnswering(id) || host_.isChatActiveInSidebar(id)) return false;
    if (with_.composer->isEditingQueuedMessage()) return false;
    if (!with_.composer->pendingSteeringIDs().empty()) return false;
    if (hasQueuedMessages(findChat(id))) return false;
    // The chat asked about need not be the selected one, so both queues are examined and a message
    // waiting in either blocks.
    const auto selected = with_.chats->selectedID();
    if (selected && hasQueuedMessages(findChat(*selected))) return false;
    // A draft of nothing but spaces or line breaks counts as empty and does not hold the user
    // back.
    if (!text::isWhitespaceOrEmpty(with_.composer->draft())) return false;
    if (!with_.attachments->attachedFiles.empty() || with_.attachments->hasDrafts() || host_.isImportingAttachments())
        return false;
    return !with_.workspace->isLoadingWorkspace();
}

// The host's toggle returns nothing, so the pin state is read before and after; true means that it
// really changed.
bool TessalChatActionsState::toggleChatPin(const Uuid& id) {
    if (!availability(id)) return false;
    const auto item = SidebarItem::conversation(id);
    const bool wasPinned = with_.sidebar->sidebarOrganization().isPinned(item);
    host_.toggleSidebarItemPin(item);
    return with_.sidebar->sidebarOrganization().isPinned(item) != wasPinned;
}

std::optional<TessalChatExport> TessalChatActionsState::chatExport(const Uuid& id) const {
    if (!availability(id)) return std::nullopt;
    const auto* conversation = findChat(id);
    if (!conversation) return std::nullopt;
    return TessalChatExport::of(*conversation, {TessalAppText::string("headerExportUser", "You"),
                                                TessalAppText::string("headerExportAssistant", "Tessal"),
                                                TessalAppText::string("headerExportAttachments", "Attachments")});
}

bool TessalChatActionsState::archiveChat(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto available = availability(id);
    if (!available || !available->navigation.canArchive) return false;
    // Registration and archiving are passed as a single change, in that order. If the host reports
    // false, the method ends before the selection is touched.
    if (!host_.changeSidebarOrganization([&](SidebarOrganization& organization) {
            organization.registerConversation(id);
            organization.archiveConversations({id});
        }))
        return false;
    // An archived chat has no availability record, so it is not left selected; archiving another
    // chat does not disturb the current one.
    if (with_.chats->selectedID() == id) host_.startNewChat();
    return true;
}

// Sections and the unread mark.

std::vector<SidebarFolder> TessalChatActionsState::chatSectionFolders() const {
    const locale::Collation collation(toRaw(resolved(tessalResourceLanguageSelection())));
    std::vector<std::pair<std::string, SidebarFolder>> named;
    // The path is built once per folder here, because each one walks a breadcrumb and the sort may
    // compare the same name many times.
    for (const auto& folder : with_.sidebar->sidebarOrganization().folders())
        named.emplace_back(chatSectionName(folder.id), folder);
    // Each name's sort key once; ties by code point.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(named.size());
    // Only keys and positions are sorted. The position leads back to the name for breaking ties
    // and to the folder for the result, so `named` must not be reordered meanwhile.
    for (std::size_t i = 0; i < named.size(); ++i) keys.emplace_back(collation.sortKey(named[i].first), i);
    // Two folders with the same full path compare equal in both tests; the stable sort then keeps
    // them in the sidebar's own order.
    std::stable_sort(keys.begin(), keys.end(), [&named](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return named[a.second].first < named[b.second].first;
    });
    std::vector<SidebarFolder> result;
    result.reserve(keys.size());
    for (const auto& key : keys) result.push_back(named[key.second].second);
    return result;
}

// Joins the breadcrumb's names: entries Work and Notes give "Work / Notes". The separator is added
// only once there is text before it, and an empty breadcrumb gives an empty string.
std::string TessalChatActionsState::chatSectionName(const Uuid& folderID) const {
    std::string name;
    for (const auto& folder : with_.sidebar->sidebarOrganization().breadcrumb(folderID)) {
        if (!name.empty()) name += " / ";
        name += folder.name;
    }
    return name;
}

bool TessalChatActionsState::moveChatToSection(const Uuid& id, const std::optional<Uuid>& folderID) {
    if (!availability(id)) return false;
    return host_.moveSidebarItemTo(SidebarItem::conversation(id), folderID);
}

bool TessalChatActionsState::markChatUnread(const Uuid& id) {
    return availability(id) && host_.setChatUnreadMark(id, true);
}

// Deleting a chat for good.

void TessalChatActionsState::deleteConversation(const Uuid& id) {
    // The availability is not asked here, so an archived chat can be deleted too. The refusals all
    // come before eraseChat, which means a refused chat keeps its history and its sidebar entry.
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // A chat with a live response, in the foreground or the background, stays.
    if (with_.foregroundRun->response(id)) return;
    if (host_.isSideChatAnswering(id)) {
        with_.statusLines->setErrorMessage(
            TessalShownText::key("headerSideChatRunning", "Stop this side chat before deleting it."));
        return;
    }
    if (with_.scheduledTasks->activeRunConversationID() == id) {
        with_.statusLines->setErrorMessage(
            TessalShownText::key("activeTaskLocked", "Stop the running task before editing or removing it."));
        return;
    }
    // The sidebar entry is dropped and a replacement chat started only after the erase succeeded;
    // otherwise a failed save would leave a chat in the history that the sidebar had forgotten.
    if (host_.eraseChat(id)) {
        if (with_.chats->selectedID() == id) host_.startNewChat();
        host_.forgetSidebarChat(id);
        return;
    }
    // An error already on the line is kept, as it may name a more exact cause; this general
    // message fills in only when there is none.
    if (!with_.statusLines->error().has_value())
        with_.statusLines->setErrorMessage(
            TessalShownText::key("statusHistoryDeleteUnavailable",
                                 "The chat could not be deleted while conversation history needs recovery."));
}

}  // namespace tessal
