/*
 * Carries an agent's approvals and questions to the screen and the user's decisions back. A
 * request may arrive on any thread; it is posted to the main thread, checked against the run that
 * owns its generation and handed to the interactions, which hold it while it is pending. Changes
 * of the interactions, the runs, the chats, the selection, the quit or the language lead to
 * refresh, which works out the announced values again. An answer is checked once more on its way
 * back, because ownership and selection can change while a request waits. Two questions are kept
 * apart throughout: whether a generation may ask at all, and whether its request may be shown now.
 */
#include "TessalApp/Activity/TessalAgentRequestsModel.h"

#include <QPointer>
#include <algorithm>

#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// These strings are what commandApprovalView hands to the views under "action", so renaming one
// changes what they receive.
QString actionName(TessalDevelopmentApprovalAction action) {
    switch (action) {
        case TessalDevelopmentApprovalAction::command:
            return "command";
        case TessalDevelopmentApprovalAction::createFolder:
            return "createFolder";
        case TessalDevelopmentApprovalAction::moveConversation:
            return "moveConversation";
        case TessalDevelopmentApprovalAction::moveProjectItem:
            return "moveProjectItem";
        case TessalDevelopmentApprovalAction::renameProjectItem:
            return "renameProjectItem";
        case TessalDevelopmentApprovalAction::trashProjectItem:
            return "trashProjectItem";
    }
    // A value outside the enumerators gives an empty name.
    return {};
}

// A question "Which one?" with options A (described as "fast") and B (no description) becomes
// "Which one?", "- A: fast" and "- B" on three lines; a blank line separates it from the next
// question.
std::string questionsText(const TessalUserInputRequest& request) {
    std::string text;
    for (std::size_t index = 0; index < request.questions.size(); ++index) {
        const auto& question = request.questions[index];
        if (index > 0) text += "\n\n";
        text += question.question;
        for (const auto& option : question.options) {
            text += "\n- " + option.label;
            if (!option.description.empty()) text += ": " + option.description;
        }
    }
    return text;
}

// Goes by the order of the questions, not of the answers. A question without a matching answer
// keeps its line with nothing under it, so the text still shows that it was asked.
std::string answersText(const TessalUserInputRequest& request, const TessalUserInputResponse& response) {
    std::string text;
    for (std::size_t index = 0; index < request.questions.size(); ++index) {
        const auto& question = request.questions[index];
        if (index > 0) text += "\n\n";
        text += question.question + "\n";
        for (const auto& answer : response.answers)
            if (answer.questionID == question.id) {
                text += answer.value;
                // The first answer with the question's id counts; further ones with the same id
                // are left out.
                break;
            }
    }
    return text;
}

// A question has no value that means refusal, so the asker is told by an exception that no answer
// will come.
void fail(const OneShotReply<TessalUserInputResponse>& reply) {
    reply.fail(std::make_exception_ptr(CancellationError()));
}

}  // namespace

TessalAgentRequestsModel::TessalAgentRequestsModel(TessalAgentRequestsHost& host, Collaborators collaborators,
                                                   QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      foregroundRun_(std::move(collaborators.foregroundRun)),
      interactions_(std::move(collaborators.interactions)),
      chats_(collaborators.chats),
      quitState_(collaborators.quitState),
      statusLines_(collaborators.statusLines),
      host_(host) {
    // The approval and the question on screen read the interactions, the run, the chats
    // (the approval's title) and the selection, the quit, and whether a scheduled run
    // executes (whose approval they show).
    scheduledRun_ = collaborators.scheduledRun;
    // The scheduled run's state may be null, in which case there is nothing to listen to.
    if (scheduledRun_)
        connect(scheduledRun_, &TessalScheduledRunState::changed, this, &TessalAgentRequestsModel::refresh);
    // The callback may still be called after this model is gone. The QPointer becomes null then,
    // and the call does nothing.
    interactions_->subscribe([weak = QPointer(this)](auto) {
        if (weak) weak->refresh();
    });
    foregroundRun_->subscribe([weak = QPointer(this)](auto) {
        if (weak) weak->refresh();
    });
    // Qt drops these connections itself when the model is destroyed, so they need no guard like
    // the one above.
    connect(chats_, &TessalChatList::changed, this, &TessalAgentRequestsModel::refresh);
    connect(chats_, &TessalChatList::selectionChanged, this, &TessalAgentRequestsModel::refresh);
    // Once quitting has begun the checks below refuse, so this refresh is what takes an open
    // approval or question off the screen.
    connect(quitState_, &TessalQuitState::quitStarted, this, &TessalAgentRequestsModel::refresh);
    // The alert's texts are made when read: a change of language reads them again.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this,
            &TessalAgentRequestsModel::refresh);
}

bool TessalAgentRequestsModel::isSelected(const Uuid& conversationID) const {
    return chats_->isSelected(conversationID);
}

// The active response owns its requests only while its chat is selected. A response that is being
// steered owns them whichever chat is selected, which is why the methods that show a request test
// the selection separately.
bool TessalAgentRequestsModel::ownsInteractiveWorkResponse(const TessalResponseIdentity& identity) const {
    // The stop token is that of the task this runs in: a cancelled task owns nothing, even if its
    // response is still listed.
    if (quitState_->isQuitting() || task::currentStopToken().stop_requested()) return false;
    // The decision ends here for the active response; if its chat is not selected, steering is not
    // tried.
    if (foregroundRun_->activeResponse() == identity) return isSelected(identity.conversationID);
    return foregroundRun_->steering(identity) != nullptr;
}

// All four conditions must hold. A run that is stopping, or a development response that is still
// registered, blocks the change just as a generating one does.
bool TessalAgentRequestsModel::canManageMCPConnections() const {
    return !quitState_->isQuitting() && !foregroundRun_->isGenerating() && !foregroundRun_->isStoppingDevelopment() &&
           !foregroundRun_->developmentResponse();
}

// Approvals.

bool TessalAgentRequestsModel::canReviewCommand(const Uuid& generationID) const {
    if (quitState_->isQuitting()) return false;
    // If the foreground run knows the generation, its verdict is final, even a negative one. The
    // scheduled run is asked about only for generations the foreground run does not know.
    if (const auto response = foregroundRun_->responseForGeneration(generationID))
        return ownsInteractiveWorkResponse(*response);
    if (!TessalScheduledRunState::running(scheduledRun_)) return false;
    const auto scheduled = host_.reviewableScheduledRun();
    // Another scheduled run than the one the host names does not qualify: the ids have to agree.
    return scheduled && scheduled->id == generationID;
}

// Narrower than canReviewCommand: an approval of a steered response in a chat that is not selected
// may stay pending, but is not shown until the user selects that chat.
bool TessalAgentRequestsModel::canPresentCommandApproval(const Uuid& generationID) const {
    if (!canReviewCommand(generationID)) return false;
    const auto response = foregroundRun_->responseForGeneration(generationID);
    // Having passed the review check without a foreground response, the generation belongs to the
    // scheduled run, whose approval shows whichever chat is selected.
    if (!response) return true;
    return isSelected(response->conversationID);
}

void TessalAgentRequestsModel::reviewDevelopmentCommand(const CommandApproval& approval, const Uuid& generationID,
                                                        std::stop_token cancel, OneShotReply<bool> reply) {
    // The posted work can run after the model has been destroyed, so it holds a weak pointer and
    // never this.
    QPointer<TessalAgentRequestsModel> weak(this);
    // The hook may be called from any thread: the checks run on the main thread.
    executor_->post([weak, approval, generationID, cancel, reply] {
        // The null test has to come first, as the last test goes through the pointer. In all three
        // cases the hook is told false, so a command that cannot be reviewed counts as not allowed
        // and its caller is not left waiting.
        if (!weak || cancel.stop_requested() || !weak->canReviewCommand(generationID)) {
            reply(false);
            return;
        }
        // The right to review is passed as a function, not as the result just computed, so that it
        // can be asked again later against the state of that moment.
        weak->interactions_->reviewCommand(
            approval, generationID, [weak, generationID] { return weak && weak->canReviewCommand(generationID); },
            [weak, generationID] {
                // This callback has an effect only for the scheduled run's own approval; one from
                // a foreground response leaves the schedules' screen as it is.
                if (!weak || !TessalScheduledRunState::running(weak->scheduledRun_)) return;
                const auto scheduled = weak->host_.reviewableScheduledRun();
                if (scheduled && scheduled->id == generationID) weak->host_.hideScheduledTasks();
            },
            cancel, reply);
    });
}

// Gives the approval that is on screen, not merely pending: the interactions must want it shown,
// it must have a generation, and that generation must be presentable.
std::optional<CommandApproval> TessalAgentRequestsModel::selectedCommandApproval() const {
    const auto& generation = interactions_->approvalGeneration();
    if (!interactions_->showCommandApproval() || !generation || !canPresentCommandApproval(*generation))
        return std::nullopt;
    return interactions_->pendingCommandApproval();
}

// Unlike selectedCommandApproval this does not ask whether the approval is shown, so the owner can
// be found for one that waits in a chat the user is not looking at.
std::optional<TessalNotificationResponseID> TessalAgentRequestsModel::commandApprovalOwner() const {
    const auto& generation = interactions_->approvalGeneration();
    if (!interactions_->pendingCommandApproval() || !generation) return std::nullopt;
    // A foreground response names its own chat and message. If there is none, or it no longer owns
    // its requests, the scheduled run is tried.
    if (const auto response = foregroundRun_->responseForGeneration(*generation);
        response && ownsInteractiveWorkResponse(*response))
        return TessalNotificationResponseID{response->conversationID, response->messageID};
    if (!TessalScheduledRunState::running(scheduledRun_)) return std::nullopt;
    const auto scheduled = host_.reviewableScheduledRun();
    // A scheduled run without an output chat has no message to point to, so it has no owner here
    // although its approval can still be shown.
    if (!scheduled || scheduled->id != *generation || !scheduled->conversationID) return std::nullopt;
    for (const auto& conversation : chats_->chats()) {
        if (conversation.id != *scheduled->conversationID) continue;
        // back() on an empty list is undefined, so a chat without messages has to be turned away
        // first.
        if (conversation.messages.empty()) return std::nullopt;
        // The scheduled run carries no message id, so the last message of its output chat stands
        // for it.
        return TessalNotificationResponseID{conversation.id, conversation.messages.back().id};
    }
    return std::nullopt;
}

// The pointer leads into the chat list. Use it at once and do not keep it across a change of the
// chats.
const Conversation* TessalAgentRequestsModel::commandApprovalConversation() const {
    const auto owner = commandApprovalOwner();
    if (!owner) return nullptr;
    for (const auto& conversation : chats_->chats())
        if (conversation.id == owner->conversationID) return &conversation;
    return nullptr;
}

std::optional<std::string> TessalAgentRequestsModel::selectedCommandApprovalConversationTitle() const {
    if (!selectedCommandApproval()) return std::nullopt;
    const auto* conversation = commandApprovalConversation();
    return conversation ? std::optional(conversation->title) : std::nullopt;
}

// With an id the answer applies to that approval alone; without one it applies to whatever is
// pending. Must be called on the main thread.
void TessalAgentRequestsModel::respondToCommandApproval(bool decision, const std::optional<Uuid>& approvalID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (approvalID) {
        const auto& pending = interactions_->pendingCommandApproval();
        // An answer to an approval that has been replaced or settled meanwhile is dropped, so a
        // late click cannot decide the next one.
        if (!pending || pending->id != *approvalID) return;
        const auto generation = interactions_->approvalGeneration();
        if (!generation) return;
        // If the run has lost the right to ask, the approval is settled as refused whatever the
        // user chose, instead of being left pending.
        if (!canReviewCommand(*generation)) {
            interactions_->respondToCommandApproval(false, approvalID);
            return;
        }
        // An approval that is valid but not on screen is left pending: nobody can have decided on
        // what was not shown.
        const auto shown = selectedCommandApproval();
        if (!shown || shown->id != *approvalID) return;
    }
    // This also covers the call without an id: allowing needs an approval that may be shown, while
    // a refusal goes through without the test.
    if (decision) {
        const auto generation = interactions_->approvalGeneration();
        if (!generation || !canPresentCommandApproval(*generation)) return;
    }
    interactions_->respondToCommandApproval(decision, approvalID);
}

// An empty string means that no id was given. Text that is not a valid id does nothing; treating
// it as no id would apply the answer to whatever is pending.
void TessalAgentRequestsModel::respondToCommandApproval(bool allow, const QString& approvalID) {
    if (approvalID.isEmpty()) {
        respondToCommandApproval(allow, std::nullopt);
        return;
    }
    if (const auto id = Uuid::parse(approvalID.toStdString())) respondToCommandApproval(allow, *id);
}

void TessalAgentRequestsModel::dismissCommandApproval(const Uuid& generationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // An empty generation is never equal to the given one, so nothing happens when no approval
    // waits or when it belongs to another generation.
    if (interactions_->approvalGeneration() == generationID)
        interactions_->respondToCommandApproval(false, std::nullopt);
}

// An empty map means that no approval is on screen. The command and the reason are given as they
// are; the alert's map carries the versions with visible escapes.
QVariantMap TessalAgentRequestsModel::commandApprovalView() const {
    const auto approval = selectedCommandApproval();
    if (!approval) return {};
    const auto title = selectedCommandApprovalConversationTitle();
    return {{"id", QString::fromStdString(approval->id.text())},
            {"command", QString::fromStdString(approval->command)},
            {"reason", QString::fromStdString(approval->reason)},
            {"action", actionName(approval->action)},
            {"conversationTitle", title ? QString::fromStdString(*title) : QString()}};
}

// The folder of the owner's chat comes first. An approval without an owner, or a chat without a
// folder, falls back on the host's path, which may be absent as well.
std::optional<std::string> TessalAgentRequestsModel::commandApprovalWorkspacePath() const {
    if (const auto owner = commandApprovalOwner()) {
        for (const auto& conversation : chats_->chats())
            if (conversation.id == owner->conversationID && conversation.workspacePath)
                return conversation.workspacePath;
    }
    return host_.fallbackWorkspacePath();
}

QVariantMap TessalAgentRequestsModel::commandApprovalAlert() const {
    const auto approval = selectedCommandApproval();
    if (!approval) return {};
    // The text approved is the text run: hidden characters of the subject show as escapes.
    CommandApproval shown = *approval;
    shown.command = TessalProjectApprovalPresentation::visibleCommand(approval->command);
    shown.reason = TessalProjectApprovalPresentation::visibleCommand(approval->reason);
    // The substitute text stands in only when neither the chat nor the host has a path; it passes
    // through the same conversion as a real path.
    const std::string path = TessalProjectApprovalPresentation::visibleName(
        commandApprovalWorkspacePath().value_or(TessalAppText::string("generalNoProject", "No project")));
    auto title = selectedCommandApprovalConversationTitle();
    if (title) title = TessalProjectApprovalPresentation::visibleName(*title);
    // Takes the converted copy, path and title, so the details contain none of the raw strings.
    const std::string details = TessalProjectApprovalPresentation::reviewDetails(shown, path, title);
    // The id comes from the approval itself, as respondToCommandApproval compares it with the
    // pending one. The wording of the title and the button depends on the action alone.
    return {{"id", QString::fromStdString(approval->id.text())},
            {"title", QString::fromStdString(TessalProjectApprovalPresentation::reviewTitle(approval->action))},
            {"details", QString::fromStdString(details)},
            {"confirm", QString::fromStdString(TessalProjectApprovalPresentation::confirmationTitle(approval->action))},
            {"destructive", approval->action == TessalDevelopmentApprovalAction::trashProjectItem}};
}

// Questions.

void TessalAgentRequestsModel::requestDevelopmentUserInput(const TessalUserInputRequest& request,
                                                           const Uuid& generationID, std::stop_token withdrawn,
                                                           OneShotReply<TessalUserInputResponse> reply) {
    // As with approvals, the checks run in posted work that may outlive the model.
    QPointer<TessalAgentRequestsModel> weak(this);
    executor_->post([weak, request, generationID, withdrawn, reply] {
        // Each early exit settles the reply with a cancellation, so the asker does not wait for a
        // question that will not be shown.
        if (!weak || withdrawn.stop_requested()) return fail(reply);
        // Only generations the foreground run knows can ask. There is no branch for a scheduled
        // run here, so its question fails at once, whereas its approval can be shown.
        const auto owner = weak->foregroundRun_->responseForGeneration(generationID);
        if (!owner || !weak->ownsInteractiveWorkResponse(*owner)) return fail(reply);
        weak->interactions_->requestUserInput(
            request, generationID,
            [weak, owner]() -> std::optional<Uuid> {
                // The conversation is given only while the response still owns its requests; an
                // empty result says that the question has lost its place.
                if (!weak || !weak->ownsInteractiveWorkResponse(*owner)) return std::nullopt;
                return owner->conversationID;
            },
            [weak, owner] {
                // The status line is left alone when the question belongs to a chat the user is
                // not looking at.
                if (weak && weak->isSelected(owner->conversationID))
                    weak->statusLines_->setStatus(
                        TessalShownText::key("questionWaitingForAnswer", "Waiting for your answer"));
            },
            withdrawn, reply);
    });
}

std::optional<TessalUserInputRequest> TessalAgentRequestsModel::selectedUserInputRequest() const {
    const auto& generation = interactions_->userInputGeneration();
    if (!generation) return std::nullopt;
    const auto owner = foregroundRun_->responseForGeneration(*generation);
    // The selection is tested here as well, because a steered response passes the ownership test
    // below without its chat being selected.
    if (!owner || !isSelected(owner->conversationID)) return std::nullopt;
    // The chat noted with the question must still be the chat of the response that owns the
    // generation.
    if (interactions_->userInputConversationID() != owner->conversationID) return std::nullopt;
    if (!ownsInteractiveWorkResponse(*owner)) return std::nullopt;
    return interactions_->pendingUserInput();
}

void TessalAgentRequestsModel::respondToUserInput(const TessalUserInputResponse& response) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto shown = selectedUserInputRequest();
    // An answer counts only for the question on screen; one that was meant for an earlier question
    // has another id and is dropped.
    if (!shown || shown->id != response.requestID) return;
    const auto generation = interactions_->userInputGeneration();
    if (!generation) return;
    const auto owner = foregroundRun_->responseForGeneration(*generation);
    if (!owner) return;
    const Uuid asked = *generation;
    // The callbacks repeat the ownership test and write the exchange into the chat. The second
    // holds response by reference, so both have to run before this call returns.
    const bool accepted = interactions_->respondToUserInput(
        response, owner->conversationID,
        [this, asked, owner](Uuid candidate) { return candidate == asked && ownsInteractiveWorkResponse(*owner); },
        [this, &response, owner](const TessalUserInputRequest& request) {
            recordUserInputResponse(response, request, *owner);
        });
    // Clears the line that asks for an answer. A rejected answer leaves it in place, since the
    // question may still be waiting.
    if (accepted) statusLines_->setStatus(std::nullopt);
}

// Takes a list of maps with the keys "questionID" and "value". A missing key becomes an empty
// string, and a request id that cannot be parsed drops the whole answer.
void TessalAgentRequestsModel::respondToUserInput(const QString& requestID, const QVariantList& answers) {
    const auto id = Uuid::parse(requestID.toStdString());
    if (!id) return;
    std::vector<TessalUserInputAnswer> given;
    for (const auto& answer : answers) {
        const auto map = answer.toMap();
        given.emplace_back(map.value("questionID").toString().toStdString(),
                           map.value("value").toString().toStdString());
    }
    respondToUserInput(TessalUserInputResponse(*id, std::move(given)));
}

// Writes the exchange into the chat as two messages in front of the reply that asked. Messages U,
// R become U, Q, A, R, and a second exchange lands after the first: U, Q1, A1, Q2, A2, R.
void TessalAgentRequestsModel::recordUserInputResponse(const TessalUserInputResponse& response,
                                                       const TessalUserInputRequest& request,
                                                       const TessalResponseIdentity& owner) {
    auto* chat = chats_->edit(owner.conversationID);
    if (!chat) return;
    const auto position = std::find_if(chat->messages.begin(), chat->messages.end(),
                                       [&owner](const ChatMessage& message) { return message.id == owner.messageID; });
    // If the reply is no longer in the chat there is no place for the exchange, and nothing is
    // recorded or saved.
    if (position == chat->messages.end()) return;
    ChatMessage questions(Uuid::random(), "assistant", questionsText(request));
    // Both messages name the reply as their parent, which ties them to it beyond their position in
    // the list.
    questions.parentResponseID = owner.messageID;
    ChatMessage answers(Uuid::random(), "user", answersText(request, response));
    answers.parentResponseID = owner.messageID;
    // One insertion adds both in order. It invalidates position, so the iterator must not be used
    // after this line.
    chat->messages.insert(position, {std::move(questions), std::move(answers)});
    chat->updatedAt = Date::now();
    // The announcement and the save come last, so that both see the messages and the new date
    // together.
    chats_->announce(owner.conversationID);
    chats_->save();
}

// With a generation only that generation's question is cancelled; without one, whichever is
// waiting.
void TessalAgentRequestsModel::cancelPendingUserInput(const std::optional<Uuid>& generationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (generationID && interactions_->userInputGeneration() != generationID) return;
    // Nothing is returned when no question waits for its answer, and then the call has no effect.
    if (auto reply = interactions_->takeUserInputContinuation())
        reply->fail(std::make_exception_ptr(CancellationError()));
}

// An empty map means that no question is on screen. The ids in it are the ones respondToUserInput
// expects back, for the request and for each question.
QVariantMap TessalAgentRequestsModel::userInputRequestView() const {
    const auto request = selectedUserInputRequest();
    if (!request) return {};
    QVariantList questions;
    for (const auto& question : request->questions) {
        QVariantList options;
        for (const auto& option : question.options)
            options.append(QVariantMap{{"label", QString::fromStdString(option.label)},
                                       {"description", QString::fromStdString(option.description)}});
        questions.append(QVariantMap{{"id", QString::fromStdString(question.id)},
                                     {"question", QString::fromStdString(question.question)},
                                     {"options", options}});
    }
    return {{"id", QString::fromStdString(request->id.text())}, {"questions", questions}};
}

// The announced values.

QVariant TessalAgentRequestsModel::current(Value which) const {
    switch (which) {
        case commandApprovalValue:
            return commandApprovalView();
        case commandApprovalAlertValue:
            return commandApprovalAlert();
        case userInputRequestValue:
            return userInputRequestView();
        case waitingRequestsValue:
            // Joins the two ids so that a change of either changes the value. The separator keeps
            // an approval X ("X|") apart from a question X ("|X"); with neither on screen the
            // value is "|".
            return commandApprovalView().value("id").toString() + "|" + userInputRequestView().value("id").toString();
        // This is the number of values, not a value; it is listed here so that the switch names
        // it.
        case valueCount:
            break;
    }
    return {};
}

const QVariant& TessalAgentRequestsModel::announced(Value which) const {
    // Uses the same function to make a value as refresh does, so a value read and a value compared
    // cannot be built differently.
    return announced_.get(which, [this](std::size_t index) { return current(static_cast<Value>(index)); });
}

void TessalAgentRequestsModel::refresh() {
    using Signal = void (TessalAgentRequestsModel::*)();
    // The table is indexed by Value, so its order must follow the enumeration. A new value needs a
    // signal here and a case in current; a missing entry would be a null member pointer.
    static constexpr std::array<Signal, valueCount> changes = {
        &TessalAgentRequestsModel::commandApprovalChanged, &TessalAgentRequestsModel::commandApprovalAlertChanged,
        &TessalAgentRequestsModel::userInputRequestChanged, &TessalAgentRequestsModel::waitingRequestsChanged};
    // The first function makes the value of an index, the second sends the signal that belongs to
    // it.
    announced_.refresh([this](std::size_t index) { return current(static_cast<Value>(index)); },
                       [this](std::size_t index) { emit(this->*changes[index])(); });
}

}  // namespace tessal
