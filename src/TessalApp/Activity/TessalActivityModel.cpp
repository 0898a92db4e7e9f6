/*
 * Writes agent events into the activity log of the message they belong to, and resolves which log
 * the activity panel shows. Events pass through a lookup by conversation and message id, then an
 * edit, a notice to the message list if that chat is selected, and a save request. The panel side
 * keeps only ids in the navigation state: openActivity checks and stores them, and the tracked
 * getters look them up anew on each call. A target that has disappeared therefore reads as
 * nothing.
 */
#include "TessalApp/Activity/TessalActivityModel.h"

#include <algorithm>

#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace tessal {
namespace {

// Empty and malformed text both give no id; a caller that must tell them apart has to look at the
// text as well.
std::optional<Uuid> optionalActivityID(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return Uuid::parse(text.toStdString());
}

}  // namespace

// The executor is shared, while the other collaborators are plain pointers that are not owned.
// They have to be set and must outlive this model, since the methods use them without a null
// check.
TessalActivityModel::TessalActivityModel(Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      chats_(collaborators.chats),
      navigation_(collaborators.navigation),
      selectedMessages_(collaborators.selectedMessages),
      requests_(collaborators.requests) {}

// The pointer leads into the chat list, so it holds only until that list or its messages change.
// Callers that edit fetch the message again through editMessage.
const ChatMessage* TessalActivityModel::findMessage(const Uuid& conversationID, const Uuid& messageID) const {
    for (const auto& conversation : chats_->chats()) {
        if (conversation.id != conversationID) continue;
        for (const auto& message : conversation.messages)
            if (message.id == messageID) return &message;
        // The conversation was found, so no other one is searched.
        return nullptr;
    }
    return nullptr;
}

// Keeps the event's own content but replaces its title: a fixed label for an assistant
// explanation, the localized message for other kinds. An event without activity content gives
// nothing, and the recorder then skips it.
std::optional<TessalActivityContent> TessalActivityModel::localizedActivityContent(
    const DevelopmentEvent& event) const {
    auto content = event.activityContent();
    if (!content) return std::nullopt;
    content->title = event.kind == DevelopmentEvent::Kind::assistant
                         ? TessalAppText::string("statusAiExplanation", "AI explanation")
                         : localizedMessage(event);
    return content;
}

void TessalActivityModel::recordDevelopmentActivity(const DevelopmentEvent& event, const Uuid& conversationID,
                                                    const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto content = localizedActivityContent(event);
    if (!content) return;
    // This read-only lookup comes first because the result of editMessage is used below without a
    // check.
    if (!findMessage(conversationID, messageID)) return;
    auto* found = chats_->editMessage(conversationID, messageID);
    if (found->activity) {
        found->activity->record(*content, Date::now());
        if (chats_->isSelected(conversationID)) selectedMessages_->activityChanged(messageID);
    }
    chats_->requestSave();
}

// Unlike a development event, this one is dropped unless the message has a log that is still
// working, so late sub-agent events cannot alter a finished log.
void TessalActivityModel::recordSubagentEvent(const TessalSubagentEvent& event, const Uuid& conversationID,
                                              const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto* existing = findMessage(conversationID, messageID);
    if (!existing || !existing->activity || existing->activity->state() != ResponseActivity::State::working) return;
    std::optional<TessalActivityContent> content;
    // An update that carries no development event is still recorded, just without content.
    if (const auto* carried = event.update.event()) content = localizedActivityContent(*carried);
    auto* found = chats_->editMessage(conversationID, messageID);
    found->activity->recordSubagent(event, content);
    if (chats_->isSelected(conversationID)) selectedMessages_->messageChanged(messageID);
    chats_->requestSave();
}

// Returns a copy. The stored selection is left alone when another chat is selected; it only reads
// as empty until its chat is selected again.
std::optional<ChatMessage> TessalActivityModel::trackedMessage() const {
    const auto& selection = navigation_->trackingSelection();
    if (!selection || !chats_->isSelected(selection->conversationID)) return std::nullopt;
    const auto* found = findMessage(selection->conversationID, selection->messageID);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<TessalSubagentActivity> TessalActivityModel::trackedSubagent() const {
    const auto& selection = navigation_->trackingSelection();
    if (!selection || !selection->subagentID) return std::nullopt;
    const auto message = trackedMessage();
    if (!message || !message->activity || !message->activity->subagents()) return std::nullopt;
    for (const auto& subagent : *message->activity->subagents())
        if (subagent.identity.id == *selection->subagentID) return subagent;
    return std::nullopt;
}

std::optional<ResponseActivity> TessalActivityModel::trackedActivity() const {
    const auto& selection = navigation_->trackingSelection();
    // Without a sub-agent in the selection, the log is the message's own. A sub-agent that is
    // selected but not found gives nothing and does not fall back to that log, which would show
    // the wrong work.
    if (!selection || !selection->subagentID) {
        const auto message = trackedMessage();
        return message ? message->activity : std::nullopt;
    }
    const auto subagent = trackedSubagent();
    return subagent ? std::optional(subagent->activity) : std::nullopt;
}

// Checks the whole target before it touches navigation, so a refused call leaves both the
// workspace panel and the current selection as they were.
void TessalActivityModel::openActivity(const Uuid& conversationID, const Uuid& messageID,
                                       const std::optional<Uuid>& subagentID, const std::optional<Uuid>& entryID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!chats_->isSelected(conversationID)) return;
    const auto* found = findMessage(conversationID, messageID);
    if (!found || !found->activity) return;
    const ResponseActivity* target = &*found->activity;
    if (subagentID) {
        // Cleared so that an unknown sub-agent ends in a refusal and not in the message's own log.
        target = nullptr;
        if (const auto& subagents = found->activity->subagents()) {
            for (const auto& subagent : *subagents)
                if (subagent.identity.id == *subagentID) {
                    target = &subagent.activity;
                    break;
                }
        }
        if (!target) return;
    }
    // The entry must be in the chosen log: an entry of the message's own log is refused when a
    // sub-agent is given.
    if (entryID && std::none_of(target->entries().begin(), target->entries().end(),
                                [&entryID](const auto& entry) { return entry.id == *entryID; }))
        return;
    navigation_->setShowWorkspace(false);
    navigation_->setTrackingSelection(
        TessalTrackingSelection{Uuid::random(), conversationID, messageID, subagentID, entryID});
}

void TessalActivityModel::openActivity(const QString& conversationID, const QString& messageID,
                                       const QString& subagentID, const QString& entryID) {
    const auto conversation = Uuid::parse(conversationID.toStdString());
    const auto message = Uuid::parse(messageID.toStdString());
    if (!conversation || !message) return;
    const auto subagent = optionalActivityID(subagentID);
    const auto entry = optionalActivityID(entryID);
    // A text that is present but malformed refuses the call. Taken as absent, a bad sub-agent id
    // would open the message's own log.
    if ((!subagentID.isEmpty() && !subagent) || (!entryID.isEmpty() && !entry)) return;
    openActivity(*conversation, *message, subagent, entry);
}

}  // namespace tessal
