// The activity log of agent responses: development and sub-agent events become
// entries of the right assistant message, and the activity panel follows one target
// in the selected chat.

#include "Platform/Date.h"
#include "TessalApp/Activity/TessalDevelopmentEventText.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"

namespace tessal {
namespace {

// Searches only the conversation with the given id and gives null when either id is unknown. The
// pointer leads into the vector's own storage, so it holds only until the conversations or their
// messages are moved or removed.
const ChatMessage* findMessage(const std::vector<Conversation>& conversations, const Uuid& conversationID,
                               const Uuid& messageID) {
    for (const auto& conversation : conversations) {
        if (conversation.id != conversationID) continue;
        for (const auto& message : conversation.messages)
            if (message.id == messageID) return &message;
        return nullptr;
    }
    return nullptr;
}

// Empty text and text that does not parse both give nullopt; a caller that must tell them apart
// has to look at the text as well.
std::optional<Uuid> optionalID(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return Uuid::parse(text.toStdString());
}

}  // namespace

// Gives nothing for an event that carries no activity content. Otherwise only the title is
// replaced: a fixed one for assistant events, the localized message for the other kinds.
std::optional<TessalActivityContent> AppModel::localizedActivityContent(const DevelopmentEvent& event) const {
    auto content = event.activityContent();
    if (!content) return std::nullopt;
    content->title = event.kind == DevelopmentEvent::Kind::assistant
                         ? TessalAppText::string("statusAiExplanation", "AI explanation")
                         : localizedMessage(event);
    return content;
}

void AppModel::recordDevelopmentActivity(const DevelopmentEvent& event, const Uuid& conversationID,
                                         const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto content = localizedActivityContent(event);
    if (!content) return;
    // The result of message() below is used without a null test, so this lookup is what guards
    // against a message that has gone since the event was sent.
    if (!findMessage(conversations_, conversationID, messageID)) return;
    auto* found = message(conversationID, messageID);
    if (found->activity) {
        found->activity->record(*content, Date::now());
        if (selectedConversationID_ == conversationID) selectedMessages_->activityChanged(messageID);
    }
    requestHistorySave();
}

// Events count only while the response is still working; one that arrives after its end changes
// nothing and requests no save.
void AppModel::recordSubagentEvent(const TessalSubagentEvent& event, const Uuid& conversationID,
                                   const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto* existing = findMessage(conversations_, conversationID, messageID);
    if (!existing || !existing->activity || existing->activity->state() != ResponseActivity::State::working) return;
    // Stays empty when the update carries no event, or one without activity content; the
    // sub-agent's event is recorded all the same.
    std::optional<TessalActivityContent> content;
    if (const auto* carried = event.update.event()) content = localizedActivityContent(*carried);
    // Looked up a second time because findMessage() gives const access, and recording has to
    // change the message.
    auto* found = message(conversationID, messageID);
    found->activity->recordSubagent(event, content);
    if (selectedConversationID_ == conversationID) selectedMessages_->messageChanged(messageID);
    requestHistorySave();
}

// The selection may name a chat that is not the selected one; it then yields nothing here but is
// not cleared, so it counts again once that chat is selected. The result is a copy, so later
// events do not show in it.
std::optional<ChatMessage> AppModel::trackedMessage() const {
    const auto& selection = appNavigation_->trackingSelection();
    if (!selection || selectedConversationID_ != selection->conversationID) return std::nullopt;
    const auto* found = findMessage(conversations_, selection->conversationID, selection->messageID);
    return found ? std::optional(*found) : std::nullopt;
}

// Goes through trackedMessage(), so the rule about the selected chat holds for sub-agents too.
std::optional<TessalSubagentActivity> AppModel::trackedSubagent() const {
    const auto& selection = appNavigation_->trackingSelection();
    if (!selection || !selection->subagentID) return std::nullopt;
    const auto message = trackedMessage();
    if (!message || !message->activity || !message->activity->subagents()) return std::nullopt;
    for (const auto& subagent : *message->activity->subagents())
        if (subagent.identity.id == *selection->subagentID) return subagent;
    return std::nullopt;
}

// With a sub-agent in the selection the answer is that sub-agent's activity or nothing: it does
// not fall back to the message's own, which would show the wrong log under the sub-agent's
// selection.
std::optional<ResponseActivity> AppModel::trackedActivity() const {
    const auto& selection = appNavigation_->trackingSelection();
    if (!selection || !selection->subagentID) {
        const auto message = trackedMessage();
        return message ? message->activity : std::nullopt;
    }
    const auto subagent = trackedSubagent();
    return subagent ? std::optional(subagent->activity) : std::nullopt;
}

// Checks the whole target before changing any navigation state, so a request for another chat, or
// for an unknown message, sub-agent or entry, leaves the panel as it was.
void AppModel::openActivity(const Uuid& conversationID, const Uuid& messageID, const std::optional<Uuid>& subagentID,
                            const std::optional<Uuid>& entryID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (selectedConversationID_ != conversationID) return;
    const auto* found = findMessage(conversations_, conversationID, messageID);
    if (!found || !found->activity) return;
    const ResponseActivity* target = &*found->activity;
    if (subagentID) {
        // Cleared before the search so that an unknown sub-agent ends in the return below instead
        // of opening the message's own activity.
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
    // The entry must belong to the chosen target: the id of an entry in the message's own log is
    // refused when a sub-agent is named.
    if (entryID && std::none_of(target->entries().begin(), target->entries().end(),
                                [&entryID](const auto& entry) { return entry.id == *entryID; }))
        return;
    appNavigation_->setShowWorkspace(false);
    // The fresh random id makes each selection differ from the last, even when the same target is
    // opened twice.
    appNavigation_->setTrackingSelection(
        TessalTrackingSelection{Uuid::random(), conversationID, messageID, subagentID, entryID});
}

// Takes the ids as text, where an empty sub-agent or entry id means none.
void AppModel::openActivity(const QString& conversationID, const QString& messageID, const QString& subagentID,
                            const QString& entryID) {
    const auto conversation = Uuid::parse(conversationID.toStdString());
    const auto message = Uuid::parse(messageID.toStdString());
    if (!conversation || !message) return;
    const auto subagent = optionalID(subagentID);
    const auto entry = optionalID(entryID);
    // Text that is present but does not parse is refused; treated as absent, it would open a
    // broader target than the one asked for.
    if ((!subagentID.isEmpty() && !subagent) || (!entryID.isEmpty() && !entry)) return;
    openActivity(*conversation, *message, subagent, entry);
}

}  // namespace tessal
