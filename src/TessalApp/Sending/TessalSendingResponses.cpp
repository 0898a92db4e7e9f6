// A response from its first piece to its end: text, activity lines, finishing in the
// foreground or the background, the user's stop and leaving a chat.

#include <QPointer>

#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/Handoff/TessalHandoffModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalApp/Sending/TessalConversationInferenceSelection.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Voice/TessalVoiceTurns.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Gives the activity line its title for the two finishing paths, finishConversationResponse and
// finishGeneration. stopGeneration passes its own "Stopped by you" title instead, so the stopped
// case here covers runs that ended as stopped by another way, such as an agent run whose result is
// not complete.
std::string responseActivityTitle(ResponseActivity::State state) {
    switch (state) {
        case ResponseActivity::State::working:
            return TessalAppText::string("statusWritingResponse", "Writing the response");
        case ResponseActivity::State::completed:
            return TessalAppText::string("statusResponseReady", "Response ready");
        case ResponseActivity::State::stopped:
            return TessalAppText::string("statusResponseStopped", "Response stopped");
        case ResponseActivity::State::failed:
            return TessalAppText::string("statusResponseFailed", "Response failed");
    }
    // Reached only by a value outside the four states. The switch has no default label, so a
    // compiler that checks enum switches can point out a state added later.
    return {};
}

}  // namespace

void TessalSendingModel::appendToken(std::string_view token, const Uuid& conversationID, const Uuid& messageID) {
    writer_->append(token, conversationID, messageID);
}

void TessalSendingModel::updateMessage(const Uuid& conversationID, const Uuid& messageID, const std::string& content) {
    writer_->update(conversationID, messageID, content);
}

void TessalSendingModel::recordActivity(const std::string& title, const std::optional<std::string>& detail,
                                        const Uuid& conversationID, const Uuid& messageID) {
    writer_->recordActivity(title, detail, conversationID, messageID);
}

// Closes the activity line and nothing more. The caller must also release the run: complete() in
// finishGeneration, removeBackgroundResponse() for a background reply, stop() when the user stops.
void TessalSendingModel::finishResponseActivity(ResponseActivity::State state, const std::string& title,
                                                const std::optional<std::string>& detail,
                                                const TessalResponseIdentity& response) {
    writer_->finish(state, title, detail, response.conversationID, response.messageID);
}

// Ends a response wherever it now runs, so callers need not know whether the user has left its
// chat. The foreground reply goes on to finishGeneration; a background one is closed here, without
// the queue, hand-off and voice steps that belong to the foreground.
void TessalSendingModel::finishConversationResponse(const TessalResponseIdentity& response,
                                                    ResponseActivity::State state,
                                                    const std::optional<std::string>& detail) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (foregroundRun_->activeResponse() == response) {
        finishGeneration(response.generationID, state, detail);
        return;
    }
    // Removal is lookup and claim in one. A response that was already finished yields no entry, so
    // a second call ends here and the reply is not closed or counted twice.
    const auto entry = foregroundRun_->removeBackgroundResponse(response);
    if (!entry) return;
    agentRequests_->dismissCommandApproval(response.generationID);
    agentRequests_->cancelPendingUserInput(std::optional(response.generationID));
    finishResponseActivity(state, responseActivityTitle(state), detail, response);
    connectionBalances_->responseCompleted(modelSelection_->activeConnectionID());
    chats_->sortNewestFirst();
    selectedMessages_->livenessChanged();
    chats_->requestSave();
    conversations_->releaseNewChatMode();
}

// Closes the foreground reply. The order matters: requests waiting on the user are withdrawn
// first, the reply is closed and the run completed, then the chat is saved, and only after that do
// the hand-off, the queue and the voice turn learn the outcome.
void TessalSendingModel::finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                                          const std::optional<std::string>& detail) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto active = foregroundRun_->activeResponse();
    // A late call for an earlier generation must not close the one running now, so an ID that
    // differs is ignored.
    if (!active || active->generationID != generationID) return;
    agentRequests_->dismissCommandApproval(generationID);
    agentRequests_->cancelPendingUserInput(std::optional(generationID));
    // Copied before the run is completed, for answerVoiceTurn at the end. It stays empty when this
    // generation did not come from voice or its message is no longer in the chat.
    std::optional<std::string> voiceAnswer;
    if (voice_->generationID == generationID)
        if (const auto* message = chats_->editMessage(active->conversationID, active->messageID))
            voiceAnswer = message->content;
    finishResponseActivity(state, responseActivityTitle(state), detail, *active);
    foregroundRun_->complete(generationID);
    connectionBalances_->responseCompleted(modelSelection_->activeConnectionID());
    chats_->sortNewestFirst();
    selectedMessages_->livenessChanged();
    const bool completed = state == ResponseActivity::State::completed;
    // Written on a worker, the main thread taking only the snapshot; a hand-off opens only
    // over a reply the history takes.
    const bool saved = chats_->save();
    // A reply that opened a hand-off leaves the queue to the user.
    const bool handingOff = handoff_->presentPendingChatHandoff(generationID, completed && saved);
    // The queue is told true only for a completed reply without a hand-off. A completed and saved
    // reply that opens a hand-off gives true && !true, so false; a failed or stopped reply gives
    // false whatever the hand-off returned.
    queue_->finishQueuedMessageRun(completed && !handingOff);
    voiceTurns_->answerVoiceTurn(generationID, voiceAnswer, state, detail);
}

// The user's stop. It closes the reply itself instead of calling finishGeneration, because the run
// ends through stop(), which may still have work to settle, and because a pending hand-off is
// dismissed here, not presented.
void TessalSendingModel::stopGeneration() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // These steps come before the check for an active response because they can be alive without
    // one: suggested questions, for example, are requested only after their reply has finished.
    voice_->end(false);
    voice_->clearGenerationID();
    queue_->stopQueuedMessageDelivery();
    followUpQuestions_->cancel();
    host_.stopComputerWork();
    const auto active = foregroundRun_->activeResponse();
    if (!active) return;
    computerWork_->clearOverlay(active->generationID);
    agentRequests_->dismissCommandApproval(active->generationID);
    agentRequests_->cancelPendingUserInput(std::optional(active->generationID));
    handoff_->dismissPendingChatHandoff(active->generationID);
    finishResponseActivity(ResponseActivity::State::stopped,
                           TessalAppText::string("statusStoppedByYou", "Stopped by you"), std::nullopt, *active);
    connectionBalances_->responseCompleted(modelSelection_->activeConnectionID());
    // The note is added only while the terminal is open on development output, so other terminal
    // text is left alone. Both isDeveloping() checks come before stop(), while the run can still
    // answer for its kind.
    if (foregroundRun_->isDeveloping() && inspector_->showTerminal() && inspector_->showsDevelopmentOutput())
        inspector_->setTerminalOutput(inspector_->terminalOutput() + "\n[Task stopped.]\n");
    if (foregroundRun_->isDeveloping())
        updateMessage(active->conversationID, active->messageID,
                      TessalAppText::string("statusDevelopmentStoppedReview",
                                            "Stopped. Completed project edits remain available in Changes. Review "
                                            "command output in Terminal before continuing."));
    // The settling callback may outlive this model. QPointer turns null when the object is
    // destroyed, and the chat's ID is copied so that the callback does not depend on the active
    // response.
    QPointer<TessalSendingModel> weak(this);
    const Uuid conversationID = active->conversationID;
    // The result picks the status line below: true shows that the development task is still
    // stopping, and the callback reports its end. That report appears only if the same chat is
    // still selected, but new-chat mode is released either way.
    const bool settles = foregroundRun_->stop([] {},
                                              [weak, conversationID] {
                                                  if (!weak || weak->quitState_->isQuitting()) return;
                                                  if (weak->chats_->selectedID() == conversationID)
                                                      weak->statusLines_->setStatus(TessalShownText::key(
                                                          "statusDevelopmentStopped", "Development task stopped."));
                                                  weak->conversations_->releaseNewChatMode();
                                              });
    if (auto* found = chats_->edit(conversationID)) {
        // Drops the reply's empty placeholder. All four conditions must hold, so a reply stopped
        // after its first word stays, as does one without text that has an activity line.
        std::erase_if(found->messages, [&active](const ChatMessage& message) {
            return message.id == active->messageID && message.role == "assistant" && message.content.empty() &&
                   !message.activity;
        });
        chats_->announce(conversationID);
    }
    statusLines_->setStatus(
        settles ? TessalShownText::key("statusStoppingDevelopment", "Stopping the development task and its commands…")
                : TessalShownText::key("statusResponseStoppedSaved",
                                       "Response stopped. Any partial reply has been saved."));
    selectedMessages_->livenessChanged();
    chats_->requestSave();
}

// Called when the user leaves the chat. If the response can move to the background it keeps
// running, and finishConversationResponse later closes it there; only voice, queue delivery and
// follow-up questions end now. If it cannot move, stopGeneration does all of this and ends the
// reply too.
void TessalSendingModel::leaveForegroundConversation() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!foregroundRun_->moveResponseToBackground()) {
        stopGeneration();
        return;
    }
    voice_->end(false);
    queue_->stopQueuedMessageDelivery();
    followUpQuestions_->cancel();
}

// Asks for follow-up questions and stores them on the reply when they arrive. By then the user may
// have gone on, so the callback looks everything up again by ID and drops an answer that no longer
// fits.
void TessalSendingModel::requestSuggestedQuestions(const std::shared_ptr<ModelProvider>& provider,
                                                   TessalConversationFollowUpRequest request) {
    QPointer<TessalSendingModel> weak(this);
    followUpQuestions_->start(
        provider, std::move(request),
        [weak](const TessalResponseIdentity& response, const std::vector<std::string>& questions) {
            if (!weak || weak->quitState_->isQuitting()) return;
            auto* conversation = weak->chats_->edit(response.conversationID);
            // The chat may have been removed while the request ran, and back() on an empty list is
            // undefined.
            if (!conversation || conversation->messages.empty()) return;
            // Only while the reply is the chat's last completed message.
            auto& last = conversation->messages.back();
            // If the user has sent another message since, back() is that message, its ID differs
            // and the questions are dropped. The activity check also rejects a reply that was
            // stopped or failed.
            if (last.id != response.messageID || !last.activity ||
                last.activity->state() != ResponseActivity::State::completed)
                return;
            last.suggestedQuestions = questions;
            if (weak->chats_->selectedID() == response.conversationID)
                weak->selectedMessages_->messageChanged(response.messageID);
            // The composer's suggestion reads them.
            weak->queue_->refresh();
            weak->chats_->requestSave();
        });
}

}  // namespace tessal
