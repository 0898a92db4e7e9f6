#pragma once

// Asks the model that wrote a finished reply for one suggested follow-up question: one
// request at a time, each newer request or cancellation making older results stale,
// and a result written into the reply only while it is still the chat's last message.
//
// Main thread only (the executor's); the generation runs on a worker that holds this
// object weakly and delivers by a post.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Clock.h"
#include "Platform/MainExecutor.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class ModelProvider;

struct TessalConversationFollowUpRequest {
    std::string model;   // the model that wrote the reply, asked again
    std::string prompt;  // the user's message the reply answers
    std::string answer;  // the reply's final text
    TessalResponseIdentity response;
};

class TessalConversationFollowUpRequests : public std::enable_shared_from_this<TessalConversationFollowUpRequests> {
public:
    using Deliver = std::function<void(const TessalResponseIdentity&, const std::vector<std::string>&)>;

    static constexpr std::chrono::seconds timeout{12};

    static std::shared_ptr<TessalConversationFollowUpRequests> create(std::shared_ptr<MainExecutor> executor,
                                                                      std::shared_ptr<Clock> clock);

    // Replaces the current request. `deliver` runs on the main thread with a non-empty
    // list, only while this request is still the current one. Nothing starts when
    // `caller` was already cancelled.
    void start(std::shared_ptr<ModelProvider> provider, TessalConversationFollowUpRequest request, Deliver deliver,
               std::stop_token caller = {});
    // Drops the current request; its result is never delivered. Returns its work, which
    // ends soon after, for a quit to wait on.
    std::optional<TessalRunHandle> cancel();

private:
    TessalConversationFollowUpRequests(std::shared_ptr<MainExecutor> executor, std::shared_ptr<Clock> clock);

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<Clock> clock_;
    std::optional<TessalRunHandle> task_;
    std::optional<Uuid> requestID_;
};

// What requestSuggestedQuestions needs of the application model; main thread only.
class TessalSuggestedQuestionsTarget {
public:
    virtual ~TessalSuggestedQuestionsTarget() = default;
    virtual bool isShuttingDown() const = 0;
    // The message, when its chat and the message exist.
    virtual std::optional<ChatMessage> findMessage(Uuid conversationID, Uuid messageID) const = 0;
    virtual bool isLastMessage(Uuid conversationID, Uuid messageID) const = 0;
    virtual void setSuggestedQuestions(Uuid conversationID, Uuid messageID, std::vector<std::string> questions) = 0;
    virtual void saveHistory() = 0;
};

// Starts a request whose questions go into the reply only while the target is
// running, the reply's activity completed and the reply is still its chat's last
// message; then the history is saved. Cancels instead when shutting down or cancelled.
void requestSuggestedQuestions(const std::shared_ptr<TessalSuggestedQuestionsTarget>& target,
                               TessalConversationFollowUpRequests& requests, std::shared_ptr<ModelProvider> provider,
                               TessalConversationFollowUpRequest request, std::stop_token caller = {});

}  // namespace tessal
