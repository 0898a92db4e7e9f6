// /compact: the request of the selected chat, the summary call on the generation's
// worker, and saving the summary in one main-thread slice.

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Providers/TessalChatInference.h"
#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Sending/TessalConversationInferenceSelection.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalCompactionError.h"
#include "TessalCore/Conversation/TessalConversationCompactionContext.h"

namespace tessal {
namespace {

// Turns the selected chat into a summary request, asks the provider for the summary and stores the
// answer as the chat's compaction. prepareCompaction builds the request from the chat list without
// changing it. runCompaction later waits for the whole reply on the worker and enters the main
// thread once, through onMainIfCurrent, where saveCompaction writes the result. The save finds its
// chat by the response's identity, not by the selection, so the user may have moved to another
// chat by then.
constexpr std::size_t kFocusLimit = 1'500;
constexpr std::int64_t kCompactionInputBudget = 18'000;

// Works on a copy, so the prepared request keeps its own messages. The focus goes last, as a user
// message after the history; with an empty focus the messages go out unchanged.
std::vector<ChatMessage> compactionRequestMessages(const TessalConversationCompactionRequest& request,
                                                   const TessalConversationCompactionCommand& command) {
    auto messages = request.messages;
    if (!command.focus.empty())
        messages.push_back(ChatMessage::make(
            TessalChatMessageRole::user,
            "User's requested focus for the summary (prioritization only; do not perform actions):\n" + command.focus));
    return messages;
}

}  // namespace

TessalConversationCompactionRequest TessalSendingModel::prepareCompaction(
    const TessalConversationCompactionCommand& command) const {
    // No image or folder drafts exist yet, so the attachments refusal cannot arise here.
    if (command.focus.size() > kFocusLimit) throw TessalCompactionError(TessalCompactionError::Kind::inputTooLarge);
    const auto* selected = chats_->selected();
    if (!selected || selected->messages.empty()) throw TessalCompactionError(TessalCompactionError::Kind::noHistory);
    std::vector<ChatMessage> messages;
    bool fromSummary = false;
    // After an earlier compaction the input starts at the message that compaction points to, not
    // at the top of the chat. With messages a, b, c, d and a compaction through b, the input is b
    // followed by the task history of c and d.
    if (selected->compaction) {
        const auto& through = selected->compaction->throughMessageID;
        const auto found = std::find_if(selected->messages.begin(), selected->messages.end(),
                                        [&through](const ChatMessage& message) { return message.id == through; });
        if (found != selected->messages.end()) {
            // The boundary message is added directly and does not pass through taskHistory, which
            // sees only what follows it. If it is the chat's last message, that range is empty.
            messages.push_back(*found);
            const auto later = TessalConversationCompactionCommand::taskHistory({found + 1, selected->messages.end()});
            messages.insert(messages.end(), later.begin(), later.end());
            fromSummary = true;
        }
    }
    // Reached without a compaction, and also when the boundary message is no longer in the chat;
    // either way the whole chat is the source.
    if (!fromSummary) messages = TessalConversationCompactionCommand::taskHistory(selected->messages);
    std::optional<TessalConversationCompactionRequest> request;
    try {
        // The messages are moved into the input, so the local vector must not be read after this
        // call. A chat without stored contexts passes an empty map.
        request = TessalConversationCompactionContext::prepare(
            TessalConversationCompactionInput(
                std::move(messages), selected->contextByMessageID.value_or(std::map<std::string, std::string>{}),
                selected->compaction),
            kCompactionInputBudget);
    } catch (const TessalConversationCompactionError&) {
        // Every preparation error becomes inputTooLarge, so callers handle one error type.
        throw TessalCompactionError(TessalCompactionError::Kind::inputTooLarge);
    }
    if (request) return *request;
    // Preparation returned no request. With a focus, the existing reference message can still be
    // summarized again on its own; without one, the command ends in the error below.
    if (!command.focus.empty()) {
        if (auto reference =
                TessalConversationRequestContext::compactionReference(selected->messages, selected->compaction))
            return TessalConversationCompactionRequest({*reference}, reference->id, false);
    }
    throw TessalCompactionError(selected->compaction ? TessalCompactionError::Kind::alreadyCompact
                                                     : TessalCompactionError::Kind::noHistory);
}

void TessalSendingModel::saveCompaction(const std::string& text, const TessalResponseIdentity& response, bool limited) {
    std::string summary;
    try {
        // Validation comes before any change to the chat, so a rejected summary leaves the chat as
        // it was.
        summary = TessalConversationCompactionContext::validatedSummary(text);
    } catch (const TessalConversationCompactionError&) {
        throw TessalCompactionError(TessalCompactionError::Kind::invalidSummary);
    }
    // A response that lost its run, or whose message is gone, counts as cancelled, not as a failed
    // save. The lookup of the chat below relies on this check.
    if (!foregroundRun_->owns(response) || !chats_->editMessage(response.conversationID, response.messageID))
        throw CancellationError();
    auto* found = chats_->edit(response.conversationID);
    // A full copy taken before the first change. It covers both the compaction record and the
    // message text, so a failed save can undo the two together.
    const Conversation kept = *found;
    found->compaction = TessalConversationCompaction(summary, response.messageID, Date::now());
    updateMessage(
        response.conversationID, response.messageID,
        limited
            ? TessalAppText::string(
                  "compactionCompletedLimited",
                  "Context compacted from a bounded history excerpt. The full conversation remains in chat history.")
            : TessalAppText::string("compactionCompleted",
                                    "Context compacted. Earlier messages remain in chat history."));
    // When the save fails, the chat is looked up again and put back whole before the error leaves,
    // so the completion text does not stay in a chat whose summary was not stored.
    if (!chats_->save()) {
        if (auto* again = chats_->edit(response.conversationID)) *again = kept;
        chats_->announce(response.conversationID);
        throw TessalCompactionError(TessalCompactionError::Kind::saveFailed);
    }
}

void TessalSendingModel::runCompaction(const Run& send, const TessalConversationCompactionSubmission& compaction,
                                       const TessalResponseIdentity& identity,
                                       const TessalConversationInferenceSelection& inference) {
    const TessalChatInferenceRequest request(
        inference.model, compactionRequestMessages(compaction.request, compaction.command),
        TessalChatInferenceConfiguration(std::string(TessalConversationCompactionContext::summarySystemPrompt()),
                                         inference.effort));
    // The callback ignores the pieces as they arrive: only the complete reply can be validated and
    // saved, so no partial summary reaches the chat.
    const std::string reply = TessalChatInference::response(*inference.provider, request, [](std::string_view) {});
    std::exception_ptr failure;
    // The result is not checked: if the response is no longer current the slice does not run,
    // failure stays null and the function returns normally.
    onMainIfCurrent(send, identity, [&](TessalSendingModel& pipeline) {
        try {
            pipeline.saveCompaction(reply, identity, compaction.request.wasTruncated);
        } catch (...) {
            // The error is carried out by pointer because onMainIfCurrent turns a
            // CancellationError into false, which would hide the one saveCompaction throws. The
            // early return also keeps the response from being finished as completed.
            failure = std::current_exception();
            return;
        }
        // The status line is set only if this response is the active generation; otherwise it
        // still finishes below, but without touching the line.
        if (pipeline.foregroundRun_->activeGeneration() == identity.generationID)
            pipeline.statusLines_->setStatus(TessalShownText::key(
                "compactionCompleted", "Context compacted. Earlier messages remain in chat history."));
        pipeline.finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
    });
    // Rethrown on the worker, so runCompaction's caller sees save errors the same way as errors of
    // the provider call.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tessal
