// The follow-up queue of the selected chat: queuing a draft while a reply runs, the
// automatic delivery of one message per completed reply, edits, deletion, the order,
// and the composer's suggested question. Steering lives in AppModelSteering.cpp.

#include <QPointer>
#include <algorithm>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Composer/TessalQueuedMessageDrag.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Queue/TessalQueuedMessagesModel.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

namespace tessal {
namespace {

// Holds every change to a chat's follow-up queue and the checks that decide when one is allowed.
// queueDraft appends an entry; when a reply ends, finishQueuedMessageRun posts a main-thread
// closure that hands the front entry to sendQueuedMessage, which takes it out, sends it and puts
// it back at its old place if no run began. Each change is followed by queueChanged, so that the
// list model matches the chat, and by a history save. Messages are found again by id on each call,
// since an index or reference does not outlive a change to the vector. The QString overloads at
// the end parse ids from the views and forward to the Uuid versions.
std::optional<std::size_t> indexOf(const std::vector<TessalQueuedMessage>& queue, const Uuid& id) {
    const auto found = std::find_if(queue.begin(), queue.end(),
                                    [&id](const TessalQueuedMessage& message) { return message.id == id; });
    if (found == queue.end()) return std::nullopt;
    return static_cast<std::size_t>(found - queue.begin());
}

// A null chat and a chat without a queue both read as an empty queue, so callers need no null
// check. The result refers to the chat's own vector: copy an entry out before calling anything
// that may erase or insert.
const std::vector<TessalQueuedMessage>& queueOf(const Conversation* conversation) {
    static const std::vector<TessalQueuedMessage> empty;
    return conversation && conversation->queuedMessages ? *conversation->queuedMessages : empty;
}

// Text that is not a valid id gives nullopt, which the callers below treat as "no such message".
std::optional<Uuid> parsedID(const QString& text) { return Uuid::parse(text.toStdString()); }

}  // namespace

void AppModel::observeQueue() {
    // The list follows the selection and any change of the chats (a restore, a
    // deletion); a token batch changes neither.
    const auto follow = [this] { queuedMessages_->synchronize(queueOf(selectedConversation())); };
    connect(this, &AppModel::selectedConversationIDChanged, this, follow);
    connect(this, &AppModel::conversationsChanged, this, follow);
    // Run once by hand so the list is filled before the first signal arrives.
    follow();
}

// The list shows the selected chat only, so a change to another chat leaves it alone; the revision
// is bumped in both cases.
void AppModel::queueChanged(const Uuid& conversationID) {
    if (selectedConversationID_ == conversationID) queuedMessages_->synchronize(queueOf(selectedConversation()));
    bumpRevision();
}

// The override is set only while sendQueuedMessage runs send(); otherwise the composer's own draft
// is returned. The reference to the override ends with the reset there, so it must not be kept.
const std::string& AppModel::sendDraft() const { return promptOverride_ ? *promptOverride_ : composer_->draft(); }

bool AppModel::canAcceptFollowUp() const {
    // Has to stay first: the next line dereferences activeResponse(), which relies on a run being
    // in progress.
    if (!foregroundRun_->isGenerating()) return false;
    if (foregroundRun_->activeResponse()->conversationID != selectedConversationID_) return false;
    if (isShuttingDown_) return false;
    if (foregroundRun_->isStoppingDevelopment()) return false;
    if (computerWork_->isComputerWorkActive()) return false;
    return !scheduledTasks_->execution().has_value();
}

void AppModel::queueDraft(const std::string& prompt) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Both early returns come before the draft is cleared, so a refused follow-up leaves the
    // user's text in the composer.
    if (!canAcceptFollowUp()) return;
    auto* found = selectedConversationID_ ? conversation(*selectedConversationID_) : nullptr;
    if (!found) return;
    const TessalQueuedMessage message{Uuid::random(), prompt};
    if (!found->queuedMessages) found->queuedMessages.emplace();
    found->queuedMessages->push_back(message);
    composer_->setDraft({});
    queueChanged(found->id);
    requestHistorySave();
    // With queuing switched off the message still goes through the queue, because steering looks
    // it up there by id. If steering is refused, the entry simply stays queued.
    if (!composer_->queueMessages()) steerQueuedMessage(message.id);
}

// An open edit blocks every message. A compaction command also needs the run to be over, while
// other text is judged by the composer's current mode and may be steered into a run.
bool AppModel::canSteerQueuedMessage(const TessalQueuedMessage& message) const {
    if (composer_->isEditingQueuedMessage()) return false;
    if (TessalConversationCompactionCommand::parse(message.content))
        return !foregroundRun_->isGenerating() && canAcceptCompactionCommand();
    return canAcceptConversationMessage(composer_->mode());
}

// Any delivery still waiting is cancelled first, even when the caller does not want the queue to
// continue, so at most the newest delivery goes ahead.
void AppModel::finishQueuedMessageRun(bool automaticallyContinue) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    stopQueuedMessageDelivery();
    if (!automaticallyContinue) return;
    if (!selectedConversationID_) return;
    const Uuid conversationID = *selectedConversationID_;
    if (queueOf(selectedConversation()).empty()) return;
    if (composer_->isEditingQueuedMessage()) return;
    // The number identifies this delivery. If it is 4 and another delivery has raised the
    // composer's number to 5 by the time the closure runs, the closure sees 5 != 4 and does
    // nothing.
    const std::uint64_t number = composer_->startQueuedMessageDelivery();
    QPointer<AppModel> weak(this);
    // The one yield: the code that finished the response runs to its end first.
    executor_->post([weak, number, conversationID] {
        if (!weak || weak->composer_->queuedMessageDeliveryNumber() != number) return;
        // The conditions are tested again because a run, a chat switch or an edit may have started
        // between the post and this point.
        if (weak->foregroundRun_->isGenerating()) return;
        if (weak->selectedConversationID_ != conversationID) return;
        if (weak->composer_->isEditingQueuedMessage()) return;
        const auto& queue = queueOf(weak->selectedConversation());
        if (queue.empty()) return;
        // Copied, because sendQueuedMessage erases this entry from the vector that `queue` refers
        // to.
        const TessalQueuedMessage first = queue.front();
        if (!weak->canSteerQueuedMessage(first)) return;
        // Cleared without cancelling itself.
        weak->composer_->queuedMessageDrainTask.reset();
        weak->sendQueuedMessage(first, conversationID);
    });
}

// Clears the composer's set of pending ids but touches no queue: messages that were waiting to be
// steered remain queued.
void AppModel::stopQueuedMessageDelivery() {
    composer_->cancelQueuedMessageDrainTask();
    if (!composer_->pendingSteeringIDs().empty()) composer_->setPendingSteeringIDs({});
}

// The entry leaves the queue before the send and returns only if nothing came of it, so a message
// being sent is not also shown as waiting. A run in progress, an open edit or a changed selection
// makes the call do nothing.
void AppModel::sendQueuedMessage(const TessalQueuedMessage& message, const Uuid& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (foregroundRun_->isGenerating() || !canSteerQueuedMessage(message)) return;
    if (selectedConversationID_ != conversationID) return;
    // Attachment drafts and imports do not exist yet.
    auto* found = conversation(conversationID);
    if (!found || !found->queuedMessages) return;
    const auto index = indexOf(*found->queuedMessages, message.id);
    if (!index) return;
    // A copy is needed: the erase below destroys the entry, and the text is used for the send and
    // perhaps for putting it back.
    const TessalQueuedMessage taken = (*found->queuedMessages)[*index];
    found->queuedMessages->erase(found->queuedMessages->begin() + static_cast<std::ptrdiff_t>(*index));
    queueChanged(conversationID);
    // A compaction with nothing to compact is dropped without a send. Since no reply will then
    // complete and trigger the next delivery, finishQueuedMessageRun is called here to keep the
    // queue moving.
    if (isRedundantCompaction(taken.content)) {
        if (saveHistory()) {
            finishQueuedMessageRun(true);
        } else if (auto* again = conversation(conversationID); again && again->queuedMessages) {
            auto& queue = *again->queuedMessages;
            // The old index is capped at the current size. With index 2 and only one entry left,
            // min(2, 1) = 1 appends at the end instead of passing a position beyond it.
            queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(std::min(*index, queue.size())), taken);
            queueChanged(conversationID);
        }
        return;
    }
    // The composer's field never sees the queued text, so the user's cursor, selection
    // and input-method text stay as they are.
    promptOverride_ = taken.content;
    // Taken by value, so it still holds the state from before send() when the two are compared.
    const auto presentationBefore = handoff_->chatHandoffPresentation();
    send();
    promptOverride_.reset();
    // A queued request to hand this chat over opened the hand-off sheet: it is not queued again.
    const auto& presentation = handoff_->chatHandoffPresentation();
    // A sheet that was already open with the same presentation does not count; only one that is
    // new or different after send() does.
    const bool handedOff = presentation && presentation != presentationBefore;
    // No run and no hand-off means the send was not accepted, so the message goes back to its
    // former position. The chat is looked up again instead of using `found` across send().
    if (!foregroundRun_->isGenerating() && !handedOff) {
        if (auto* again = conversation(conversationID)) {
            if (!again->queuedMessages) again->queuedMessages.emplace();
            auto& queue = *again->queuedMessages;
            queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(std::min(*index, queue.size())), taken);
            queueChanged(conversationID);
        }
    }
    requestHistorySave();
}

void AppModel::editQueuedMessage(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // One edit at a time, and no edit of a message already handed to the agent, whose text was
    // taken when it was steered.
    if (composer_->isEditingQueuedMessage() || composer_->pendingSteeringIDs().contains(id)) return;
    const auto& queue = queueOf(selectedConversation());
    const auto index = indexOf(queue, id);
    if (!index) return;
    composer_->beginQueuedMessageEdit(queue[*index]);
}

void AppModel::saveQueuedMessageEdit() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto editing = composer_->editingQueuedMessageID();
    if (!editing) return;
    const std::string prompt = conversationDraftPrompt();
    // An empty or too long text returns with the edit still open, so the user can correct it.
    if (prompt.empty()) return;
    if (auto error = conversationPromptLengthError(
            prompt, TessalAppText::string("queueMessageTooLong", "This message is too long. Keep it under 12 KB."))) {
        setErrorMessage(std::move(error));
        return;
    }
    auto* found = selectedConversationID_ ? conversation(*selectedConversationID_) : nullptr;
    const auto index = found && found->queuedMessages ? indexOf(*found->queuedMessages, *editing) : std::nullopt;
    // The entry may have left the queue, or the selection may have changed, since the edit began.
    // The edit is then closed and its text is not stored anywhere.
    if (!index) {
        composer_->cancelQueuedMessageEdit();
        return;
    }
    (*found->queuedMessages)[*index].content = prompt;
    // Also the normal way to end an edit: the new content is already stored, so only the
    // composer's edit state is dropped.
    composer_->cancelQueuedMessageEdit();
    setWorkspaceError(std::nullopt);
    queueChanged(found->id);
    requestHistorySave();
}

void AppModel::deleteQueuedMessage(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (composer_->pendingSteeringIDs().contains(id)) return;
    auto* found = selectedConversationID_ ? conversation(*selectedConversationID_) : nullptr;
    if (!found) return;
    // Ends the edit of the message being deleted, so the composer does not go on editing an id
    // that is no longer queued.
    if (composer_->editingQueuedMessageID() == id) composer_->cancelQueuedMessageEdit();
    if (found->queuedMessages)
        std::erase_if(*found->queuedMessages, [&id](const TessalQueuedMessage& message) { return message.id == id; });
    queueChanged(found->id);
    requestHistorySave();
}

bool AppModel::canReorderQueuedMessage(const Uuid& id) const {
    const auto* selected = selectedConversation();
    if (!selected) return false;
    const auto& queue = queueOf(selected);
    // A single entry has nowhere to go.
    if (queue.size() <= 1) return false;
    if (isShuttingDown_) return false;
    if (foregroundRun_->isStoppingDevelopment()) return false;
    if (computerWork_->isComputerWorkActive()) return false;
    if (isRunningScheduledTask_) return false;
    if (scheduledTasks_->execution()) return false;
    if (composer_->isEditingQueuedMessage()) return false;
    if (composer_->pendingSteeringIDs().contains(id)) return false;
    return indexOf(queue, id).has_value();
}

// Both messages must pass the reorder check, and the change is kept only if it reaches the disk:
// on a failed save the former queue is restored and false is returned.
bool AppModel::moveQueuedMessage(const Uuid& moved, const Uuid& target, const Uuid& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (selectedConversationID_ != conversationID) return false;
    if (moved == target) return false;
    if (!canReorderQueuedMessage(moved) || !canReorderQueuedMessage(target)) return false;
    auto* found = conversation(conversationID);
    if (!found || !found->queuedMessages) return false;
    auto& queue = *found->queuedMessages;
    const auto source = indexOf(queue, moved);
    const auto destination = indexOf(queue, target);
    if (!source || !destination) return false;
    const auto previous = queue;
    const TessalQueuedMessage message = queue[*source];
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(*source));
    // The destination was measured before the erase. In A B C D, moving A onto C (0 to 2) gives B
    // C A D, after the target; moving D onto B (3 to 1) gives A D B C, before it. The index stays
    // in range, as the largest one equals the size after the erase.
    queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(*destination), message);
    const bool saved = saveHistory();
    if (!saved) {
        if (auto* again = conversation(conversationID)) again->queuedMessages = previous;
    }
    // Runs after a possible rollback, so the list shows the order that was really kept.
    queueChanged(conversationID);
    return saved;
}

// True only for a bare compaction command, without a focus text, when the selected chat already
// has a compaction and no history remains to be sent after it.
bool AppModel::isRedundantCompaction(const std::string& prompt) const {
    const auto command = TessalConversationCompactionCommand::parse(prompt);
    if (!command || !command->focus.empty()) return false;
    const auto* selected = selectedConversation();
    if (!selected) return false;
    if (!TessalConversationRequestContext::compactionReference(selected->messages, selected->compaction)) return false;
    return TessalConversationRequestContext::developmentHistory(selected->messages, selected->compaction).empty();
}

// The composer's suggestion.

std::optional<TessalComposerSuggestion> AppModel::composerSuggestion() const {
    // Stricter than useSuggestedQuestion: here even a draft of spaces hides the suggestion.
    if (!composer_->draft().empty()) return std::nullopt;
    if (foregroundRun_->isGenerating()) return std::nullopt;
    if (computerWork_->isComputerWorkActive()) return std::nullopt;
    if (isRunningScheduledTask_) return std::nullopt;
    if (scheduledTasks_->execution()) return std::nullopt;
    if (isShuttingDown_) return std::nullopt;
    if (composer_->isEditingQueuedMessage()) return std::nullopt;
    // Voice is never on yet, so its phase is always idle.
    if (foregroundRun_->isStoppingDevelopment()) return std::nullopt;
    const auto* selected = selectedConversation();
    if (!selected || selected->messages.empty()) return std::nullopt;
    // Only the last message counts, so a suggestion disappears as soon as another message follows
    // the answer.
    const auto& last = selected->messages.back();
    if (last.role != "assistant" || !last.activity || last.activity->state() != ResponseActivity::State::completed ||
        !last.suggestedQuestions || last.suggestedQuestions->empty())
        return std::nullopt;
    const std::string& first = last.suggestedQuestions->front();
    // Only the first question is offered. If it is blank there is no suggestion, even when later
    // ones have text.
    if (text::isWhitespaceOrEmpty(first)) return std::nullopt;
    return TessalComposerSuggestion{last.id, first};
}

void AppModel::acceptComposerSuggestion(const TessalComposerSuggestion& suggestion) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto current = composerSuggestion();
    // Compared with a freshly computed suggestion, so accepting one that has since changed or
    // vanished does nothing.
    if (!current || *current != suggestion) return;
    useSuggestedQuestion(suggestion.text, suggestion.messageID);
}

void AppModel::useSuggestedQuestion(const std::string& question, const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!text::isWhitespaceOrEmpty(composer_->draft())) return;
    if (foregroundRun_->isGenerating()) return;
    if (computerWork_->isComputerWorkActive()) return;
    if (isShuttingDown_) return;
    const auto* selected = selectedConversation();
    if (!selected || selected->messages.empty()) return;
    const auto& last = selected->messages.back();
    if (last.id != messageID) return;
    if (last.role != "assistant" || !last.activity || last.activity->state() != ResponseActivity::State::completed)
        return;
    if (!last.suggestedQuestions) return;
    const auto& questions = *last.suggestedQuestions;
    // The text must be one of the questions this answer offers, not necessarily the first; other
    // text is not put in the composer.
    if (std::find(questions.begin(), questions.end(), question) == questions.end()) return;
    forceConversationNextSend_ = false;
    composer_->setDraft(question);
}

// What the views call.

QVariantMap AppModel::queuedMessageState(const QString& idText) const {
    QVariantMap state;
    const auto id = parsedID(idText);
    const auto& queue = queueOf(selectedConversation());
    const auto index = id ? indexOf(queue, *id) : std::nullopt;
    const bool pending = id && composer_->pendingSteeringIDs().contains(*id);
    state["pending"] = pending;
    state["generating"] = foregroundRun_->isGenerating();
    // For an unknown or invalid id the map holds only "pending" and "generating"; the remaining
    // keys are absent rather than false.
    if (!index) return state;
    const auto& message = queue[*index];
    state["compaction"] = TessalConversationCompactionCommand::parse(message.content).has_value();
    state["canSteer"] = !pending && canSteerQueuedMessage(message);
    const bool canReorder = canReorderQueuedMessage(message.id);
    state["canReorder"] = canReorder;
    state["canEdit"] = !pending && !composer_->isEditingQueuedMessage();
    const auto canMove = [&](int offset) {
        const auto position = static_cast<std::ptrdiff_t>(*index) + offset;
        if (position < 0 || position >= static_cast<std::ptrdiff_t>(queue.size())) return false;
        // The neighbour is checked as well, matching moveQueuedMessage, which refuses if either
        // message cannot be reordered. At index 0, an offset of -1 gives position -1 and has
        // already returned false.
        return canReorder && canReorderQueuedMessage(queue[static_cast<std::size_t>(position)].id);
    };
    state["canMoveUp"] = canMove(-1);
    state["canMoveDown"] = canMove(1);
    return state;
}

void AppModel::steerQueuedMessage(const QString& id) {
    if (const auto parsed = parsedID(id)) steerQueuedMessage(*parsed);
}

void AppModel::deleteQueuedMessage(const QString& id) {
    if (const auto parsed = parsedID(id)) deleteQueuedMessage(*parsed);
}

void AppModel::editQueuedMessage(const QString& id) {
    if (const auto parsed = parsedID(id)) editQueuedMessage(*parsed);
}

bool AppModel::moveQueuedMessage(const QString& moved, const QString& target, const QString& conversationID) {
    const auto a = parsedID(moved), b = parsedID(target), c = parsedID(conversationID);
    // The Uuid overload runs only when all three ids parse; otherwise nothing moves and the result
    // is false.
    return a && b && c && moveQueuedMessage(*a, *b, *c);
}

void AppModel::moveQueuedMessageOneStep(const QString& idText, int offset) {
    const auto id = parsedID(idText);
    if (!id || !selectedConversationID_) return;
    const auto& queue = queueOf(selectedConversation());
    const auto index = indexOf(queue, *id);
    if (!index) return;
    const auto position = static_cast<std::ptrdiff_t>(*index) + offset;
    if (position < 0 || position >= static_cast<std::ptrdiff_t>(queue.size())) return;
    // Copied, because the move rearranges the vector that `queue` refers to. For index 2 and
    // offset -1 the target is the entry at 1.
    const Uuid target = queue[static_cast<std::size_t>(position)].id;
    moveQueuedMessage(*id, target, *selectedConversationID_);
}

QVariantMap AppModel::composerSuggestionState() const {
    const auto suggestion = composerSuggestion();
    return {{"text", suggestion ? QString::fromStdString(suggestion->text) : QString()},
            {"messageID", suggestion ? QString::fromStdString(suggestion->messageID.text()) : QString()}};
}

bool AppModel::dropQueuedMessages(const QVariantList& payloads, const QString& targetID) {
    std::vector<TessalQueuedMessageDrag> decoded;
    for (const auto& payload : payloads) {
        const auto map = payload.toMap();
        const auto conversationID = parsedID(map.value("conversationID").toString());
        const auto messageID = parsedID(map.value("messageID").toString());
        // One unreadable payload rejects the whole drop.
        if (!conversationID || !messageID) return false;
        decoded.push_back({*conversationID, *messageID});
    }
    const auto single = TessalQueuedMessageDrag::single(decoded);
    const auto target = parsedID(targetID);
    // The chat id comes from the payload, so a message dragged from a chat other than the selected
    // one is refused by moveQueuedMessage.
    return single && target && moveQueuedMessage(single->messageID, *target, single->conversationID);
}

void AppModel::acceptComposerSuggestion(const QString& text, const QString& messageID) {
    const auto id = parsedID(messageID);
    if (id) acceptComposerSuggestion(TessalComposerSuggestion{*id, text.toStdString()});
}

}  // namespace tessal
