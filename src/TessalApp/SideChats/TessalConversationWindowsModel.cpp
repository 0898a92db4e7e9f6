/*
 * Answers the windows' questions by id text, hands out the side-chat sessions and shares one
 * counted messages model among the windows open on a chat. A change of the chat list prunes
 * sessions, synchronizes the open models and then announces itself; menu and model selection
 * changes only announce. Announcements go through inputChanged(), which merges them into one
 * queued `changed`. A successful messages() call has to be paired with one release().
 */
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"

#include <QMetaObject>
#include <algorithm>

#include "Platform/BidiIsolation.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/SideChats/TessalSideChatSession.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace tessal {
namespace {

// Text that does not parse as an id gives nullopt, which the callers turn into false, null or an
// empty result.
std::optional<Uuid> parsed(const QString& id) { return Uuid::parse(id.toStdString()); }

}  // namespace

TessalConversationWindowsModel::TessalConversationWindowsModel(TessalConversationWindowsHost& host,
                                                               Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {
    connect(with_.chats, &TessalChatList::changed, this, &TessalConversationWindowsModel::chatsChanged);
    connect(with_.chatActions, &TessalChatActionsState::menuChanged, this,
            &TessalConversationWindowsModel::inputChanged);
    connect(with_.modelSelection, &TessalModelSelectionModel::changed, this,
            &TessalConversationWindowsModel::inputChanged);
}

// Sessions and windows are brought up to date first; the `changed` that inputChanged() queues
// arrives later, so its listeners read the new state.
void TessalConversationWindowsModel::chatsChanged() {
    pruneSessions();
    synchronizeWindows();
    inputChanged();
}

TessalSideChatSession* TessalConversationWindowsModel::session(const Uuid& id) const {
    const auto found = sessions_.find(id);
    return found == sessions_.end() ? nullptr : found->second;
}

void TessalConversationWindowsModel::addSession(const Uuid& id, TessalSideChatSession* session) {
    sessions_[id] = session;
    // Whether a side chat may send depends on gates outside the session, so `changed` is passed on
    // as the session's own signals and its views ask again.
    connect(this, &TessalConversationWindowsModel::changed, session, &TessalSideChatSession::canSendChanged);
    connect(this, &TessalConversationWindowsModel::changed, session, &TessalSideChatSession::whyNoSendChanged);
    inputChanged();
}

// A session whose chat is gone but which still generates stays in the map; a later call removes it
// once the answer has ended.
void TessalConversationWindowsModel::pruneSessions() {
    for (auto entry = sessions_.begin(); entry != sessions_.end();) {
        const auto& chats = with_.chats->chats();
        const bool present = std::any_of(chats.begin(), chats.end(), [&](const Conversation& conversation) {
            return conversation.id == entry->first;
        });
        if (present || entry->second->isGenerating()) {
            ++entry;
            continue;
        }
        // The entry goes at once, but the object lives until control returns to the event loop, so
        // a caller further up the stack may still be inside it.
        entry->second->deleteLater();
        entry = sessions_.erase(entry);
    }
}

QObject* TessalConversationWindowsModel::sessionFor(const QString& id) const {
    const auto uuid = parsed(id);
    return uuid ? session(*uuid) : nullptr;
}

bool TessalConversationWindowsModel::exists(const QString& id) const {
    const auto uuid = parsed(id);
    const auto& chats = with_.chats->chats();
    return uuid && std::any_of(chats.begin(), chats.end(),
                               [&](const Conversation& conversation) { return conversation.id == *uuid; });
}

// A malformed id or a chat that is no longer listed gives the plain fallback title.
QString TessalConversationWindowsModel::title(const QString& id) const {
    const auto uuid = parsed(id);
    if (uuid)
        for (const auto& conversation : with_.chats->chats())
            if (conversation.id == *uuid) return QString::fromStdString(text::oneLine(conversation.title));
    return QStringLiteral("Tessal");
}

bool TessalConversationWindowsModel::canCreateSideChat(const QString& id) const {
    const auto uuid = parsed(id);
    return uuid && host_.canOpenSideChatFrom(*uuid);
}

QString TessalConversationWindowsModel::newSideChat(const QString& id) {
    const auto uuid = parsed(id);
    if (!uuid) return {};
    const auto created = host_.startSideChat(*uuid);
    return created ? QString::fromStdString(created->text()) : QString();
}

bool TessalConversationWindowsModel::canOpenInMain(const QString& id) const {
    const auto uuid = parsed(id);
    return uuid && with_.conversations->canOpenSideChatInMain(*uuid);
}

// The gate is asked again because the answer a menu showed may have changed before the click.
bool TessalConversationWindowsModel::openInMain(const QString& id) {
    const auto uuid = parsed(id);
    if (!uuid || !with_.conversations->canOpenSideChatInMain(*uuid)) return false;
    host_.selectChatWithProject(*uuid);
    return true;
}

// Two windows on one chat share a model: the first call creates it with users at 1, the second
// returns the same object with users at 2.
QObject* TessalConversationWindowsModel::messages(const QString& id) {
    const auto uuid = parsed(id);
    if (!uuid) return nullptr;
    auto& window = windows_[*uuid];
    ++window.users;
    if (!window.messages) {
        const Uuid conversationID = *uuid;
        // The messages model is this model's child: it never outlives the host or the chats.
        auto* host = &host_;
        // The callbacks capture the chat's id and look the chat up on each call, so a removed chat
        // yields null instead of a dangling pointer.
        window.messages = new TessalConversationMessagesModel(
            {[chats = with_.chats, conversationID]() -> const std::vector<ChatMessage>* {
                 const auto* conversation = chats->find(conversationID);
                 return conversation ? &conversation->messages : nullptr;
             },
             [host, conversationID](const ChatMessage& message) {
                 return host->isLiveResponse({conversationID, message.id});
             },
             [executor = with_.executor](std::function<void()> work) { executor->post(std::move(work)); }},
            this);
        window.messages->reload();
    }
    return window.messages;
}

// With two users the first release only lowers the count to 1; the second reaches 0 and drops the
// model. The count is touched only if an entry was found, so an unknown id changes nothing.
void TessalConversationWindowsModel::release(const QString& id) {
    const auto uuid = parsed(id);
    if (!uuid) return;
    const auto found = windows_.find(*uuid);
    if (found == windows_.end() || --found->second.users > 0) return;
    found->second.messages->deleteLater();
    windows_.erase(found);
}

// Ends the side chat through the host; the count kept for messages() is left to release().
void TessalConversationWindowsModel::windowClosed(const QString& id) {
    if (const auto uuid = parsed(id)) host_.closeSideChatWindow(*uuid);
}

bool TessalConversationWindowsModel::isResponseLive(const QString& conversationID, const QString& messageID) const {
    const auto conversation = parsed(conversationID);
    const auto message = parsed(messageID);
    return conversation && message && host_.isLiveResponse({*conversation, *message});
}

// A chat without an open window is skipped. A change of text alone takes the separate
// contentChanged() path.
void TessalConversationWindowsModel::messageChanged(const Uuid& conversationID, const Uuid& messageID, bool textOnly) {
    const auto found = windows_.find(conversationID);
    if (found == windows_.end()) return;
    if (textOnly)
        found->second.messages->contentChanged(messageID);
    else
        found->second.messages->messageChanged(messageID);
}

void TessalConversationWindowsModel::livenessChanged() {
    for (auto& [id, window] : windows_) window.messages->livenessChanged();
}

void TessalConversationWindowsModel::synchronizeWindows() {
    for (auto& [id, window] : windows_) window.messages->synchronize();
}

// Three calls in one turn of the event loop queue one call, so version_ rises by 1 and `changed`
// is sent once.
void TessalConversationWindowsModel::inputChanged() {
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a slot which calls inputChanged() again queues
            // another round instead of being swallowed.
            queued_ = false;
            ++version_;
            emit changed();
        },
        Qt::QueuedConnection);
}

}  // namespace tessal
