// The follow-up queue of the selected chat: queuing a draft while a reply runs, the
// automatic delivery of one message per completed reply, edits, deletion, the order,
// and the composer's suggested question. Steering lives in TessalQueueSteering.cpp.

#include "TessalApp/Queue/TessalQueueModel.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "Platform/Immortal.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Composer/TessalQueuedMessageDrag.h"
#include "TessalApp/Handoff/TessalChatHandoffFlow.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

namespace tessal {
namespace {

// Keeps the selected chat's queue, its list model and the state announced to the views in step.
// Signals from the chats, composer, run, computer work and quit lead to refresh, which recomputes
// the row states and the suggestion through announced_. A change made here edits the chat, calls
// queueChanged, which synchronizes the rows and emits savedStateChanged, and then saves. After a
// reply, finishQueuedMessageRun posts the delivery of the front entry, and sendQueuedMessage
// passes its text to the host, restoring it if no run starts. The work is bound to the main
// thread, which the changing methods assert.
std::optional<std::size_t> indexOf(const std::vector<TessalQueuedMessage>& queue, const Uuid& id) {
    const auto found = std::find_if(queue.begin(), queue.end(),
                                    [&id](const TessalQueuedMessage& message) { return message.id == id; });
    if (found == queue.end()) return std::nullopt;
    return static_cast<std::size_t>(found - queue.begin());
}

// Covers both a null chat and one whose optional queue is unset. What comes back is a view of the
// chat's live vector, so it must not be used after an entry is added or removed.
const std::vector<TessalQueuedMessage>& queueOf(const Conversation* conversation) {
    static const auto& empty = immortal<std::vector<TessalQueuedMessage>>();
    return conversation && conversation->queuedMessages ? *conversation->queuedMessages : empty;
}

// A malformed id becomes nullopt, so the string overloads ignore it instead of failing.
std::optional<Uuid> parsedID(const QString& text) { return Uuid::parse(text.toStdString()); }

}  // namespace

TessalQueueModel::TessalQueueModel(TessalQueueHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)), messages_(new TessalQueuedMessagesModel(this)) {
    // The list follows the selection and any change of the chats (a restore, a deletion);
    // a token batch changes neither. The rows and the suggestion read it after.
    connect(with_.chats, &TessalChatList::changed, this, &TessalQueueModel::followSelection);
    // These two connections must stay ahead of the ones to refresh: Qt calls directly connected
    // slots in the order they were connected, and refresh builds its rows from messages_, which
    // followSelection has to update first.
    connect(with_.chats, &TessalChatList::selectionChanged, this, &TessalQueueModel::followSelection);
    // The rows and the suggestion read the selected chat's queue and last reply, the
    // composer (its draft, mode, edit and steering), the run, the computer work, a
    // scheduled run and the quit; and the queue's own saved changes at once.
    connect(this, &TessalQueueModel::savedStateChanged, this, &TessalQueueModel::refresh);
    connect(with_.chats, &TessalChatList::changed, this, &TessalQueueModel::refresh);
    connect(with_.chats, &TessalChatList::selectionChanged, this, &TessalQueueModel::refresh);
    connect(with_.composer, &TessalComposerModel::changed, this, &TessalQueueModel::refresh);
    connect(with_.computerWork, &TessalAgentToolsModel::changed, this, &TessalQueueModel::refresh);
    connect(with_.quitState, &TessalQuitState::quitStarted, this, &TessalQueueModel::refresh);
    connect(&with_.scheduledRun, &TessalScheduledRunState::changed, this, &TessalQueueModel::refresh);
    // This subscription is a plain callback that Qt does not disconnect when the object is
    // destroyed, hence the guarded pointer.
    with_.foregroundRun->subscribe([weak = QPointer(this)](auto) {
        if (weak) weak->refresh();
    });
    // Loads the rows of the chat already selected, for which no signal will come.
    followSelection();
}

// Computes a value afresh. The rows are a map from id text to state, so it carries no order; the
// order is that of messages_.
QVariantMap TessalQueueModel::current(Value which) const {
    if (which == suggestionValue) return composerSuggestionState();
    QVariantMap rows;
    for (const auto& message : messages_->rows()) {
        const auto id = QString::fromStdString(message.id.text());
        rows.insert(id, queuedMessageState(id));
    }
    return rows;
}

const QVariantMap& TessalQueueModel::announced(Value which) const {
    return announced_.get(which, [this](std::size_t index) { return current(static_cast<Value>(index)); });
}

void TessalQueueModel::refresh() {
    using Signal = void (TessalQueueModel::*)();
    // The order here must follow the Value enumerators, because the same index picks the value to
    // compute and the signal to emit.
    static constexpr std::array<Signal, valueCount> changes = {&TessalQueueModel::rowsChanged,
                                                               &TessalQueueModel::suggestionChanged};
    announced_.refresh([this](std::size_t index) { return current(static_cast<Value>(index)); },
                       [this](std::size_t index) { emit(this->*changes[index])(); });
}

void TessalQueueModel::followSelection() { messages_->synchronize(queueOf(with_.chats->selected())); }

void TessalQueueModel::queueChanged(const Uuid& conversationID) {
    // Synchronized before the signal below, whose refresh reads messages_->rows(); the other way
    // round it would announce states for the old rows.
    if (with_.chats->selectedID() == conversationID) messages_->synchronize(queueOf(with_.chats->selected()));
    emit savedStateChanged();
}

bool TessalQueueModel::canAcceptFollowUp() const {
    if (!with_.foregroundRun->isGenerating()) return false;
    // Dereferences the active response, so the isGenerating test above has to come before it.
    if (with_.foregroundRun->activeResponse()->conversationID != with_.chats->selectedID()) return false;
    if (with_.quitState->isQuitting()) return false;
    if (with_.foregroundRun->isStoppingDevelopment()) return false;
    if (with_.computerWork->isComputerWorkActive()) return false;
    return !host_.isScheduledTaskExecuting();
}

void TessalQueueModel::queueDraft(const std::string& prompt) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAcceptFollowUp()) return;
    auto* found = with_.chats->selectedID() ? with_.chats->edit(*with_.chats->selectedID()) : nullptr;
    // Nothing has been cleared yet, so the typed text stays in the composer when the message
    // cannot be queued.
    if (!found) return;
    const TessalQueuedMessage message{Uuid::random(), prompt};
    if (!found->queuedMessages) found->queuedMessages.emplace();
    found->queuedMessages->push_back(message);
    with_.composer->setDraft({});
    queueChanged(found->id);
    // What the user typed is on disk at once, as a sent question is.
    with_.chats->save();
    // When the user prefers not to queue, the stored entry is steered at once. It has to be in the
    // queue by now, as that is where steering finds it, and it remains there if steering is not
    // possible.
    if (!with_.composer->queueMessages()) steerQueuedMessage(message.id);
}

// Despite its name this also gates ordinary delivery through sendQueuedMessage. A compaction
// command has to wait for the run to end; other messages depend on the composer's mode.
bool TessalQueueModel::canSteerQueuedMessage(const TessalQueuedMessage& message) const {
    if (with_.composer->isEditingQueuedMessage()) return false;
    if (TessalConversationCompactionCommand::parse(message.content))
        return !with_.foregroundRun->isGenerating() && host_.canAcceptCompactionCommand();
    return host_.canAcceptChatMessage(with_.composer->mode());
}

void TessalQueueModel::finishQueuedMessageRun(bool automaticallyContinue) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // Comes before the flag is tested, so passing false still cancels a waiting delivery and
    // clears the pending ids.
    stopQueuedMessageDelivery();
    if (!automaticallyContinue) return;
    if (!with_.chats->selectedID()) return;
    const Uuid conversationID = *with_.chats->selectedID();
    if (queueOf(with_.chats->selected()).empty()) return;
    if (with_.composer->isEditingQueuedMessage()) return;
    // Each delivery gets its number from the composer, and the closure goes on only while that
    // number is still current. A closure holding 7 gives up once the composer reports 8.
    const std::uint64_t number = with_.composer->startQueuedMessageDelivery();
    QPointer<TessalQueueModel> weak(this);
    // The one yield: the code that finished the response runs to its end first.
    with_.executor->post([weak, number, conversationID] {
        if (!weak || weak->with_.composer->queuedMessageDeliveryNumber() != number) return;
        // Everything tested before the post is tested again, since the user may have switched
        // chats, opened an edit or started a run in the meantime.
        if (weak->with_.foregroundRun->isGenerating()) return;
        if (weak->with_.chats->selectedID() != conversationID) return;
        if (weak->with_.composer->isEditingQueuedMessage()) return;
        const auto& queue = queueOf(weak->with_.chats->selected());
        if (queue.empty()) return;
        // Must be a copy: the send removes the front entry from the very vector `queue` refers to.
        const TessalQueuedMessage first = queue.front();
        if (!weak->canSteerQueuedMessage(first)) return;
        // Cleared without cancelling itself.
        weak->with_.composer->queuedMessageDrainTask.reset();
        weak->sendQueuedMessage(first, conversationID);
    });
}

// Only the waiting delivery and the composer's pending ids are dropped; no message is removed from
// a queue.
void TessalQueueModel::stopQueuedMessageDelivery() {
    with_.composer->cancelQueuedMessageDrainTask();
    if (!with_.composer->pendingSteeringIDs().empty()) with_.composer->setPendingSteeringIDs({});
}

// Removes the message, sends it, and restores it when neither a run nor a hand-off follows. Calls
// made while a reply is generating, or for a chat that is not selected, leave the queue unchanged.
void TessalQueueModel::sendQueuedMessage(const TessalQueuedMessage& message, const Uuid& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.foregroundRun->isGenerating() || !canSteerQueuedMessage(message)) return;
    if (with_.chats->selectedID() != conversationID) return;
    // Attachment drafts and imports do not exist yet.
    auto* found = with_.chats->edit(conversationID);
    if (!found || !found->queuedMessages) return;
    const auto index = indexOf(*found->queuedMessages, message.id);
    if (!index) return;
    // Holds the message while it is out of the queue; the erase below destroys the original.
    const TessalQueuedMessage taken = (*found->queuedMessages)[*index];
    found->queuedMessages->erase(found->queuedMessages->begin() + static_cast<std::ptrdiff_t>(*index));
    queueChanged(conversationID);
    if (isRedundantCompaction(taken.content)) {
        // The drop of a redundant compaction is confirmed by a save. On success the next delivery
        // is posted, not called directly, so several such commands in a row are used up one posted
        // closure at a time; on failure the entry returns to its place.
        if (with_.chats->save()) {
            finishQueuedMessageRun(true);
        } else if (auto* again = with_.chats->edit(conversationID); again && again->queuedMessages) {
            auto& queue = *again->queuedMessages;
            // The queue may have become shorter, so the old index is limited to its size: an entry
            // taken from index 3 goes to the end of a queue that now holds two.
            queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(std::min(*index, queue.size())), taken);
            queueChanged(conversationID);
        }
        return;
    }
    // The composer's field never sees the queued text, so the user's cursor, selection
    // and input-method text stay as they are.
    const auto presentationBefore = with_.handoff->chatHandoffPresentation();
    host_.sendQueued(taken.content);
    // A queued request to hand this chat over opened the hand-off sheet: it is not queued again.
    const auto& presentation = with_.handoff->chatHandoffPresentation();
    // True only if the send opened or changed the sheet. One that was open before and stayed the
    // same does not stop the message from being queued again.
    const bool handedOff = presentation && presentation != presentationBefore;
    // Whether a run is now generating is the sign that the text was accepted; sendQueued itself
    // returns nothing.
    if (!with_.foregroundRun->isGenerating() && !handedOff) {
        if (auto* again = with_.chats->edit(conversationID)) {
            // The optional may be unset by now, so it is created before the insert.
            if (!again->queuedMessages) again->queuedMessages.emplace();
            auto& queue = *again->queuedMessages;
            queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(std::min(*index, queue.size())), taken);
            queueChanged(conversationID);
        }
    }
    with_.chats->requestSave();
}

void TessalQueueModel::editQueuedMessage(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // A pending message cannot be edited, as its text was already taken for the agent and a change
    // would not reach it.
    if (with_.composer->isEditingQueuedMessage() || with_.composer->pendingSteeringIDs().contains(id)) return;
    const auto& queue = queueOf(with_.chats->selected());
    const auto index = indexOf(queue, id);
    if (!index) return;
    with_.composer->beginQueuedMessageEdit(queue[*index]);
}

void TessalQueueModel::saveQueuedMessageEdit() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto editing = with_.composer->editingQueuedMessageID();
    if (!editing) return;
    const std::string prompt = host_.draftPrompt();
    // Here and on a length error the edit stays open with the user's text; nothing is stored and
    // the queued message keeps its former content.
    if (prompt.empty()) return;
    if (auto error = host_.promptLengthError(
            prompt, TessalAppText::string("queueMessageTooLong", "This message is too long. Keep it under 12 KB."))) {
        with_.statusLines->setErrorMessage(std::move(error));
        return;
    }
    // Looks only in the selected chat's queue. If the message is no longer there, the edit is
    // closed without storing the text.
    auto* found = with_.chats->selectedID() ? with_.chats->edit(*with_.chats->selectedID()) : nullptr;
    const auto index = found && found->queuedMessages ? indexOf(*found->queuedMessages, *editing) : std::nullopt;
    if (!index) {
        with_.composer->cancelQueuedMessageEdit();
        return;
    }
    (*found->queuedMessages)[*index].content = prompt;
    // Despite the name, nothing is lost here: the content was written above, and this only takes
    // the composer out of editing.
    with_.composer->cancelQueuedMessageEdit();
    with_.statusLines->setErrorMessage(std::nullopt);
    queueChanged(found->id);
    with_.chats->save();
}

void TessalQueueModel::deleteQueuedMessage(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // A message on its way to the agent stays until it is acknowledged or released, because
    // acknowledgeSteering needs the entry to build the user message.
    if (with_.composer->pendingSteeringIDs().contains(id)) return;
    auto* found = with_.chats->selectedID() ? with_.chats->edit(*with_.chats->selectedID()) : nullptr;
    if (!found) return;
    // Closed before the entry goes, so no edit is left open for an id that no longer exists.
    if (with_.composer->editingQueuedMessageID() == id) with_.composer->cancelQueuedMessageEdit();
    if (found->queuedMessages)
        std::erase_if(*found->queuedMessages, [&id](const TessalQueuedMessage& message) { return message.id == id; });
    // Reached even if no entry had this id, in which case the list stays as it was and a save is
    // still requested.
    queueChanged(found->id);
    with_.chats->requestSave();
}

// Answers for one message, but most conditions concern the whole queue: it needs at least two
// entries, no edit in progress and none of the listed activities running.
bool TessalQueueModel::canReorderQueuedMessage(const Uuid& id) const {
    const auto* selected = with_.chats->selected();
    if (!selected) return false;
    const auto& queue = queueOf(selected);
    if (queue.size() <= 1) return false;
    if (with_.quitState->isQuitting()) return false;
    if (with_.foregroundRun->isStoppingDevelopment()) return false;
    if (with_.computerWork->isComputerWorkActive()) return false;
    if (with_.scheduledRun.isRunning()) return false;
    if (host_.isScheduledTaskExecuting()) return false;
    if (with_.composer->isEditingQueuedMessage()) return false;
    if (with_.composer->pendingSteeringIDs().contains(id)) return false;
    return indexOf(queue, id).has_value();
}

// Returns true only when the new order was saved. The ids must differ, belong to the selected
// chat's queue and both be free to move.
bool TessalQueueModel::moveQueuedMessage(const Uuid& moved, const Uuid& target, const Uuid& conversationID) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.chats->selectedID() != conversationID) return false;
    if (moved == target) return false;
    if (!canReorderQueuedMessage(moved) || !canReorderQueuedMessage(target)) return false;
    auto* found = with_.chats->edit(conversationID);
    if (!found || !found->queuedMessages) return false;
    auto& queue = *found->queuedMessages;
    const auto source = indexOf(queue, moved);
    const auto destination = indexOf(queue, target);
    if (!source || !destination) return false;
    // The whole queue is kept, which makes undoing a failed save a single assignment instead of a
    // reverse move.
    const auto previous = queue;
    const TessalQueuedMessage message = queue[*source];
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(*source));
    // `destination` is the target's index before the erase, so the moved message takes the place
    // the target had. In A B C, moving A onto B (0 to 1) gives B A C, and moving C onto A (2 to 0)
    // gives C A B. Moving A onto C inserts at 2, the end of the shortened queue.
    queue.insert(queue.begin() + static_cast<std::ptrdiff_t>(*destination), message);
    const bool saved = with_.chats->save();
    if (!saved) {
        if (auto* again = with_.chats->edit(conversationID)) again->queuedMessages = previous;
    }
    // Called for both outcomes and only after the rollback, so the rows never settle on an order
    // that was not saved.
    queueChanged(conversationID);
    return saved;
}

// Looks at the selected chat, which sendQueuedMessage has already matched to the message's chat. A
// command with a focus text is not redundant, nor is one in a chat that has no compaction yet.
bool TessalQueueModel::isRedundantCompaction(const std::string& prompt) const {
    const auto command = TessalConversationCompactionCommand::parse(prompt);
    if (!command || !command->focus.empty()) return false;
    const auto* selected = with_.chats->selected();
    if (!selected) return false;
    if (!TessalConversationRequestContext::compactionReference(selected->messages, selected->compaction)) return false;
    return TessalConversationRequestContext::developmentHistory(selected->messages, selected->compaction).empty();
}

// The composer's suggestion.

std::optional<TessalComposerSuggestion> TessalQueueModel::composerSuggestion() const {
    // Spaces count as a draft here, whereas useSuggestedQuestion below accepts a blank one.
    if (!with_.composer->draft().empty()) return std::nullopt;
    if (with_.foregroundRun->isGenerating()) return std::nullopt;
    if (with_.computerWork->isComputerWorkActive()) return std::nullopt;
    if (with_.scheduledRun.isRunning()) return std::nullopt;
    if (host_.isScheduledTaskExecuting()) return std::nullopt;
    if (with_.quitState->isQuitting()) return std::nullopt;
    if (with_.composer->isEditingQueuedMessage()) return std::nullopt;
    // Voice is never on yet, so its phase is always idle.
    if (with_.foregroundRun->isStoppingDevelopment()) return std::nullopt;
    const auto* selected = with_.chats->selected();
    if (!selected || selected->messages.empty()) return std::nullopt;
    const auto& last = selected->messages.back();
    // The last message must be a completed assistant answer with questions. After an answer that
    // was not completed, or once the user has written again, nothing is suggested.
    if (last.role != "assistant" || !last.activity || last.activity->state() != ResponseActivity::State::completed ||
        !last.suggestedQuestions || last.suggestedQuestions->empty())
        return std::nullopt;
    const std::string& first = last.suggestedQuestions->front();
    // Later questions are not tried when the first is blank.
    if (text::isWhitespaceOrEmpty(first)) return std::nullopt;
    return TessalComposerSuggestion{last.id, first};
}

void TessalQueueModel::acceptComposerSuggestion(const TessalComposerSuggestion& suggestion) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto current = composerSuggestion();
    // What the view shows may be out of date, so the message id and text must equal the suggestion
    // as computed now.
    if (!current || *current != suggestion) return;
    useSuggestedQuestion(suggestion.text, suggestion.messageID);
}

void TessalQueueModel::useSuggestedQuestion(const std::string& question, const Uuid& messageID) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!text::isWhitespaceOrEmpty(with_.composer->draft())) return;
    if (with_.foregroundRun->isGenerating()) return;
    if (with_.computerWork->isComputerWorkActive()) return;
    if (with_.quitState->isQuitting()) return;
    const auto* selected = with_.chats->selected();
    if (!selected || selected->messages.empty()) return;
    const auto& last = selected->messages.back();
    // A question can be taken only from the newest message; one from an older answer is ignored.
    if (last.id != messageID) return;
    if (last.role != "assistant" || !last.activity || last.activity->state() != ResponseActivity::State::completed)
        return;
    if (!last.suggestedQuestions) return;
    const auto& questions = *last.suggestedQuestions;
    // Accepts any question in this answer's list, so it serves more than the single suggestion,
    // but rejects text the answer did not offer.
    if (std::find(questions.begin(), questions.end(), question) == questions.end()) return;
    with_.composer->setDraft(question);
    // Emitted after the draft is set, so receivers already find the question in the composer, and
    // not at all when the question was refused.
    emit suggestionTaken();
}

// What the views call.

QVariantMap TessalQueueModel::queuedMessageState(const QString& idText) const {
    QVariantMap state;
    const auto id = parsedID(idText);
    const auto& queue = queueOf(with_.chats->selected());
    const auto index = id ? indexOf(queue, *id) : std::nullopt;
    // Looked up by id alone, so it can be true even when the message is not in the selected queue.
    const bool pending = id && with_.composer->pendingSteeringIDs().contains(*id);
    state["pending"] = pending;
    state["generating"] = with_.foregroundRun->isGenerating();
    // Readers must allow for missing keys: without a matching entry only "pending" and
    // "generating" are set.
    if (!index) return state;
    const auto& message = queue[*index];
    state["compaction"] = TessalConversationCompactionCommand::parse(message.content).has_value();
    state["canSteer"] = !pending && canSteerQueuedMessage(message);
    const bool canReorder = canReorderQueuedMessage(message.id);
    state["canReorder"] = canReorder;
    state["canEdit"] = !pending && !with_.composer->isEditingQueuedMessage();
    // A step needs a neighbour on that side, and both messages must be free to move. In a queue of
    // three, index 2 can move up to 1, but down would be position 3, which is out of range.
    const auto canMove = [&](int offset) {
        const auto position = static_cast<std::ptrdiff_t>(*index) + offset;
        if (position < 0 || position >= static_cast<std::ptrdiff_t>(queue.size())) return false;
        return canReorder && canReorderQueuedMessage(queue[static_cast<std::size_t>(position)].id);
    };
    state["canMoveUp"] = canMove(-1);
    state["canMoveDown"] = canMove(1);
    return state;
}

void TessalQueueModel::steerQueuedMessage(const QString& id) {
    if (const auto parsed = parsedID(id)) steerQueuedMessage(*parsed);
}

void TessalQueueModel::deleteQueuedMessage(const QString& id) {
    if (const auto parsed = parsedID(id)) deleteQueuedMessage(*parsed);
}

void TessalQueueModel::editQueuedMessage(const QString& id) {
    if (const auto parsed = parsedID(id)) editQueuedMessage(*parsed);
}

bool TessalQueueModel::moveQueuedMessage(const QString& moved, const QString& target, const QString& conversationID) {
    const auto a = parsedID(moved), b = parsedID(target), c = parsedID(conversationID);
    // Short-circuits, so no id is dereferenced unless all three were parsed.
    return a && b && c && moveQueuedMessage(*a, *b, *c);
}

void TessalQueueModel::moveQueuedMessageOneStep(const QString& idText, int offset) {
    const auto id = parsedID(idText);
    if (!id || !with_.chats->selectedID()) return;
    const auto& queue = queueOf(with_.chats->selected());
    const auto index = indexOf(queue, *id);
    if (!index) return;
    const auto position = static_cast<std::ptrdiff_t>(*index) + offset;
    if (position < 0 || position >= static_cast<std::ptrdiff_t>(queue.size())) return;
    // Taken by value, since the move shifts the entries behind `queue`. A step is thus an ordinary
    // move onto the neighbour, with the same checks and the same rollback.
    const Uuid target = queue[static_cast<std::size_t>(position)].id;
    moveQueuedMessage(*id, target, *with_.chats->selectedID());
}

QVariantMap TessalQueueModel::composerSuggestionState() const {
    const auto suggestion = composerSuggestion();
    // Both keys are present even without a suggestion, holding null strings.
    return {{"text", suggestion ? QString::fromStdString(suggestion->text) : QString()},
            {"messageID", suggestion ? QString::fromStdString(suggestion->messageID.text()) : QString()}};
}

bool TessalQueueModel::dropQueuedMessages(const QVariantList& payloads, const QString& targetID) {
    std::vector<TessalQueuedMessageDrag> decoded;
    for (const auto& payload : payloads) {
        const auto map = payload.toMap();
        const auto conversationID = parsedID(map.value("conversationID").toString());
        const auto messageID = parsedID(map.value("messageID").toString());
        // Nothing has been moved at this point, so a bad payload anywhere in the list refuses the
        // drop as a whole.
        if (!conversationID || !messageID) return false;
        decoded.push_back({*conversationID, *messageID});
    }
    const auto single = TessalQueuedMessageDrag::single(decoded);
    const auto target = parsedID(targetID);
    // Needs one usable drag and a valid target. The drag's own chat id is passed on, so
    // moveQueuedMessage refuses a message from a chat that is not selected.
    return single && target && moveQueuedMessage(single->messageID, *target, single->conversationID);
}

void TessalQueueModel::acceptComposerSuggestion(const QString& text, const QString& messageID) {
    const auto id = parsedID(messageID);
    // Rebuilds the suggestion from the view's strings; the overload it calls then compares it with
    // the current one, so the strings are not taken at their word.
    if (id) acceptComposerSuggestion(TessalComposerSuggestion{*id, text.toStdString()});
}

}  // namespace tessal
