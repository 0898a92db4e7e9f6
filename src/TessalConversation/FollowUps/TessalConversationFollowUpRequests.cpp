#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"

#include <exception>

#include "ModelDomain/Providers/ModelProvider.h"
#include "TessalCore/Conversation/FollowUpQuestions.h"

namespace tessal {

std::shared_ptr<TessalConversationFollowUpRequests> TessalConversationFollowUpRequests::create(
    std::shared_ptr<MainExecutor> executor, std::shared_ptr<Clock> clock) {
    return std::shared_ptr<TessalConversationFollowUpRequests>(
        new TessalConversationFollowUpRequests(std::move(executor), std::move(clock)));
}

TessalConversationFollowUpRequests::TessalConversationFollowUpRequests(std::shared_ptr<MainExecutor> executor,
                                                                       std::shared_ptr<Clock> clock)
    : executor_(std::move(executor)), clock_(std::move(clock)) {}

std::optional<TessalRunHandle> TessalConversationFollowUpRequests::cancel() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    std::optional<TessalRunHandle> task = std::exchange(task_, std::nullopt);
    requestID_.reset();
    if (task) task->cancel();
    return task;
}

void TessalConversationFollowUpRequests::start(std::shared_ptr<ModelProvider> provider,
                                               TessalConversationFollowUpRequest request, Deliver deliver,
                                               std::stop_token caller) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    cancel();
    if (caller.stop_requested()) return;
    const Uuid requestID = Uuid::random();
    requestID_ = requestID;
    TessalRunHandle handle;
    task_ = handle;
    std::weak_ptr<TessalConversationFollowUpRequests> weak = weak_from_this();
    startDetachedWork(handle.token(), [weak, executor = executor_, clock = clock_, handle, requestID,
                                       provider = std::move(provider), request = std::move(request),
                                       deliver = std::move(deliver)] {
        std::vector<std::string> questions;
        try {
            questions =
                FollowUpQuestions::generate(*provider, request.model, request.prompt, request.answer, timeout, *clock);
        } catch (...) {
            // A time-out, a provider failure or a cancellation all mean no question.
        }
        executor->post(
            [weak, handle, requestID, questions = std::move(questions), response = request.response, deliver] {
                auto self = weak.lock();
                if (!self || self->requestID_ != requestID || handle.isCancelled()) return;
                self->requestID_.reset();
                self->task_.reset();
                if (!questions.empty() && deliver) deliver(response, questions);
            });
        handle.markDone();
    });
}

void requestSuggestedQuestions(const std::shared_ptr<TessalSuggestedQuestionsTarget>& target,
                               TessalConversationFollowUpRequests& requests, std::shared_ptr<ModelProvider> provider,
                               TessalConversationFollowUpRequest request, std::stop_token caller) {
    if (!target || target->isShuttingDown() || caller.stop_requested()) {
        requests.cancel();
        return;
    }
    std::weak_ptr<TessalSuggestedQuestionsTarget> weak = target;
    requests.start(
        std::move(provider), std::move(request),
        [weak](const TessalResponseIdentity& response, const std::vector<std::string>& questions) {
            auto model = weak.lock();
            if (!model || model->isShuttingDown()) return;
            const auto message = model->findMessage(response.conversationID, response.messageID);
            if (!message || !message->activity || message->activity->state() != ResponseActivity::State::completed)
                return;
            if (!model->isLastMessage(response.conversationID, response.messageID)) return;
            model->setSuggestedQuestions(response.conversationID, response.messageID, questions);
            model->saveHistory();
        });
}

}  // namespace tessal
