// Questions of agent runs: the agent's hook, the question set on screen, the user's
// answers recorded in the transcript, and the withdrawal when a run ends or Tessal quits.

#include <QPointer>

#include "Platform/Date.h"
#include "Platform/Error.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Writes the questions as transcript text. A question "Which?" with options A, described as
// "fast", and B without a description becomes "Which?", "- A: fast" and "- B" on three lines; a
// blank line separates questions.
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

// Follows the order of the questions, not of the answers, and takes the first answer with a
// matching id. A question without an answer keeps its text, followed by an empty line.
std::string answersText(const TessalUserInputRequest& request, const TessalUserInputResponse& response) {
    std::string text;
    for (std::size_t index = 0; index < request.questions.size(); ++index) {
        const auto& question = request.questions[index];
        if (index > 0) text += "\n\n";
        text += question.question + "\n";
        for (const auto& answer : response.answers)
            if (answer.questionID == question.id) {
                text += answer.value;
                break;
            }
    }
    return text;
}

// Ends the wait with a cancellation error, so the agent can tell a withdrawn question from an
// answer with no content.
void fail(const OneShotReply<TessalUserInputResponse>& reply) {
    reply.fail(std::make_exception_ptr(CancellationError()));
}

}  // namespace

// Posts to the executor first, because the response lookup and the interactions belong to the main
// thread. From there the request either fails at once or is handed over with its reply.
void AppModel::requestDevelopmentUserInput(const TessalUserInputRequest& request, const Uuid& generationID,
                                           std::stop_token withdrawn, OneShotReply<TessalUserInputResponse> reply) {
    QPointer<AppModel> weak(this);
    executor_->post([weak, request, generationID, withdrawn, reply] {
        // The model may be gone or the request withdrawn by the time the posted call runs.
        if (!weak || withdrawn.stop_requested()) return fail(reply);
        const auto owner = weak->foregroundRun_->responseForGeneration(generationID);
        if (!owner || !weak->ownsInteractiveWorkResponse(*owner)) return fail(reply);
        // The first callback names the conversation only while the response still owns its work,
        // and so doubles as a validity check. The second sets the status only if that conversation
        // is selected, since a steering response may belong to another one.
        weak->interactions_->requestUserInput(
            request, generationID,
            [weak, owner]() -> std::optional<Uuid> {
                if (!weak || !weak->ownsInteractiveWorkResponse(*owner)) return std::nullopt;
                return owner->conversationID;
            },
            [weak, owner] {
                if (weak && weak->selectedConversationID_ == owner->conversationID)
                    weak->setStatusMessage(
                        TessalAppText::string("questionWaitingForAnswer", "Waiting for your answer"));
            },
            withdrawn, reply);
    });
}

// The question set on screen: its response must be known, owned and in the selected conversation,
// and the interactions must hold the request for that same conversation. If one of these fails the
// result is empty, but the request itself is not withdrawn.
std::optional<TessalUserInputRequest> AppModel::selectedUserInputRequest() const {
    const auto& generation = interactions_->userInputGeneration();
    if (!generation) return std::nullopt;
    const auto owner = foregroundRun_->responseForGeneration(*generation);
    if (!owner || selectedConversationID_ != owner->conversationID) return std::nullopt;
    if (interactions_->userInputConversationID() != owner->conversationID) return std::nullopt;
    if (!ownsInteractiveWorkResponse(*owner)) return std::nullopt;
    return interactions_->pendingUserInput();
}

void AppModel::respondToUserInput(const TessalUserInputResponse& response) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto shown = selectedUserInputRequest();
    // An answer to an earlier question set, or to one no longer on screen, is dropped without
    // touching the pending request.
    if (!shown || shown->id != response.requestID) return;
    const auto generation = interactions_->userInputGeneration();
    if (!generation) return;
    const auto owner = foregroundRun_->responseForGeneration(*generation);
    if (!owner) return;
    const Uuid asked = *generation;
    // Ownership is passed as a check on the generation that was asked, so an answer does not count
    // for a later one. The recording callback holds the response by reference and must therefore
    // run before this call returns.
    const bool accepted = interactions_->respondToUserInput(
        response, owner->conversationID,
        [this, asked, owner](Uuid candidate) { return candidate == asked && ownsInteractiveWorkResponse(*owner); },
        [this, &response, owner](const TessalUserInputRequest& request) {
            recordUserInputResponse(response, request, *owner);
        });
    // Clears the waiting message; a rejected answer leaves it, as the question may still be open.
    if (accepted) setStatusMessage(std::nullopt);
}

void AppModel::respondToUserInput(const QString& requestID, const QVariantList& answers) {
    const auto id = Uuid::parse(requestID.toStdString());
    if (!id) return;
    std::vector<TessalUserInputAnswer> given;
    for (const auto& answer : answers) {
        const auto map = answer.toMap();
        // A missing key gives an empty string, so an incomplete entry is still passed on; without
        // a question id it matches no question that has one.
        given.emplace_back(map.value("questionID").toString().toStdString(),
                           map.value("value").toString().toStdString());
    }
    respondToUserInput(TessalUserInputResponse(*id, std::move(given)));
}

// Puts the exchange into the transcript as two messages just before the response that asked:
// [prompt, reply] becomes [prompt, questions, answers, reply]. If the conversation or the response
// is gone, nothing is recorded.
void AppModel::recordUserInputResponse(const TessalUserInputResponse& response, const TessalUserInputRequest& request,
                                       const TessalResponseIdentity& owner) {
    auto* chat = conversation(owner.conversationID);
    if (!chat) return;
    const auto position = std::find_if(chat->messages.begin(), chat->messages.end(),
                                       [&owner](const ChatMessage& message) { return message.id == owner.messageID; });
    if (position == chat->messages.end()) return;
    ChatMessage questions(Uuid::random(), "assistant", questionsText(request));
    // Both messages carry the id of the asking response, which ties them to it apart from their
    // position.
    questions.parentResponseID = owner.messageID;
    ChatMessage answers(Uuid::random(), "user", answersText(request, response));
    answers.parentResponseID = owner.messageID;
    chat->messages.insert(position, {std::move(questions), std::move(answers)});
    // The date is set before the change is announced and saved, so both see the new value.
    chat->updatedAt = Date::now();
    conversationChanged(owner.conversationID);
    saveHistory();
}

// With a generation, withdraws only that run's question; without one, whichever is pending. The
// continuation is taken out before it is failed, and when none is waiting nothing happens.
void AppModel::cancelPendingUserInput(const std::optional<Uuid>& generationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (generationID && interactions_->userInputGeneration() != generationID) return;
    if (auto reply = interactions_->takeUserInputContinuation())
        reply->fail(std::make_exception_ptr(CancellationError()));
}

void AppModel::cancelPendingUserInput() { cancelPendingUserInput(std::nullopt); }

// The view must send each question's "id" back as "questionID", together with the request's "id",
// for respondToUserInput to match the answers.
QVariantMap AppModel::userInputRequestView() const {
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

}  // namespace tessal
