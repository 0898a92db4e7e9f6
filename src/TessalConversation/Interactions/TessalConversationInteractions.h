#pragma once

// Holds what a running agent asks of the user and waits for: one command approval and
// one question set at a time, each with the one-shot reply its asker is blocked on, and
// the project command approval mode kept in the user defaults.
//
// A main-thread object: every member runs on the executor's thread, except
// reviewCommand and requestUserInput, which the asker calls from any thread: their
// reply forms return at once and answer through a one-shot reply; their blocking forms
// are the reply form waited for. A reply is resumed exactly once, only from the main thread and
// only after it has left its slot; a cancellation of the asker's token posts the
// withdrawal of its own wait, found by its waiter identifier.
//
// The question records belong to the agent; `Port` names them:
//   Port::Request  { Uuid id; questions, each with an ordered `id` }
//   Port::Response { Uuid requestID; answers, each with a `questionID` and text `value` }

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/OneShotGate.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"
#include "TessalConversation/Support/TessalObservers.h"
#include "TessalCore/Agent/CommandApproval.h"

namespace tessal {

template <typename Port>
class TessalConversationInteractions : public std::enable_shared_from_this<TessalConversationInteractions<Port>> {
public:
    using Request = typename Port::Request;
    using Response = typename Port::Response;
    using Mode = TessalProjectApprovalModeSetting::Mode;
    enum class Field { pendingUserInput, pendingCommandApproval, showCommandApproval, projectApprovalMode };

    // The answer limit of a question, in UTF-8 bytes.
    static constexpr std::size_t maximumAnswerBytes = 2000;

    static std::shared_ptr<TessalConversationInteractions> create(std::shared_ptr<MainExecutor> executor,
                                                                  std::shared_ptr<UserDefaults> defaults,
                                                                  std::shared_ptr<Clock> clock) {
        return std::shared_ptr<TessalConversationInteractions>(
            new TessalConversationInteractions(std::move(executor), std::move(defaults), std::move(clock)));
    }

    const std::optional<Request>& pendingUserInput() const { return pendingUserInput_; }
    const std::optional<CommandApproval>& pendingCommandApproval() const { return pendingCommandApproval_; }
    bool showCommandApproval() const { return showCommandApproval_; }
    Mode projectApprovalMode() const { return mode_.mode(); }
    const std::optional<Uuid>& userInputGeneration() const { return userInputGeneration_; }
    const std::optional<Uuid>& userInputConversationID() const { return userInputConversationID_; }
    const std::optional<Uuid>& approvalGeneration() const { return approvalGeneration_; }
    const std::optional<Date>& userInputObservedAt() const { return userInputObservedAt_; }
    const std::optional<Date>& commandObservedAt() const { return commandObservedAt_; }

    void selectProjectApprovalMode(Mode mode) {
        TESSAL_ASSERT_ON_MAIN(*executor_);
        if (mode_.select(mode)) observers_.notify(Field::projectApprovalMode);
    }

    // Reply form: returns at once; `reply` gets the decision later on the main thread,
    // false when `cancel` was already requested, `canPresent` refuses, or the approval
    // is replaced, withdrawn or cancelled. No thread waits for it.
    void reviewCommand(CommandApproval approval, Uuid generationID, std::function<bool()> canPresent,
                       std::function<void()> willPresent, std::stop_token cancel, OneShotReply<bool> reply) {
        if (cancel.stop_requested()) {
            reply(false);
            return;
        }
        const Uuid waiter = Uuid::random();
        const std::weak_ptr<TessalConversationInteractions> weak = this->weak_from_this();
        auto hook = cancelHook(cancel, [weak, waiter] {
            auto self = weak.lock();
            if (self && self->approvalWaiterID_ == waiter) self->respondToCommandApproval(false, std::nullopt);
        });
        post(
            reply, [](const OneShotReply<bool>& unanswered) { unanswered(false); },
            [weak, reply, waiter, cancel, hook, approval = std::move(approval), generationID,
             canPresent = std::move(canPresent), willPresent = std::move(willPresent)]() mutable {
                auto self = weak.lock();
                if (!self || cancel.stop_requested() || !canPresent()) {
                    reply(false);
                    return;
                }
                std::optional<OneShotReply<bool>> replaced = std::exchange(self->approvalReply_, reply);
                self->approvalWaiterID_ = waiter;
                self->approvalCancelHook_ = hook;
                self->approvalGeneration_ = generationID;
                self->setPendingCommandApproval(std::move(approval));
                // The earlier approval has left its slot: it counts as declined.
                if (replaced) (*replaced)(false);
                if (willPresent) willPresent();
                self->setShowCommandApproval(true);
            });
    }

    // Worker side: the reply form, waited for. False at once when `cancel` was already
    // requested or `canPresent` refuses; false too when replaced, withdrawn or cancelled.
    bool reviewCommand(CommandApproval approval, Uuid generationID, std::function<bool()> canPresent,
                       std::function<void()> willPresent, std::stop_token cancel) {
        if (cancel.stop_requested()) return false;
        try {
            return awaitReply<bool>(cancel, [&](OneShotReply<bool> reply) {
                reviewCommand(std::move(approval), generationID, std::move(canPresent), std::move(willPresent), cancel,
                              reply);
            });
        } catch (const CancellationError&) {
            return false;
        }
    }

    // With an identifier, only the approval that has it is answered; without one,
    // whatever waits (and nothing, when nothing does).
    void respondToCommandApproval(bool decision, std::optional<Uuid> approvalID) {
        TESSAL_ASSERT_ON_MAIN(*executor_);
        if (approvalID && (!pendingCommandApproval_ || pendingCommandApproval_->id != *approvalID)) return;
        std::optional<OneShotReply<bool>> reply = std::exchange(approvalReply_, std::nullopt);
        approvalWaiterID_.reset();
        approvalCancelHook_.reset();
        approvalGeneration_.reset();
        setPendingCommandApproval(std::nullopt);
        setShowCommandApproval(false);
        // Resumed last, so that the asker finds the slot empty.
        if (reply) (*reply)(decision);
    }

    // Reply form: returns at once; `reply` gets the answers later on the main thread, or
    // CancellationError when refused, replaced or withdrawn. `withdrawn` (the asker's
    // token, such as the reply's own) takes a waiting set down.
    void requestUserInput(Request request, Uuid generationID, std::function<std::optional<Uuid>()> conversation,
                          std::function<void()> didPresent, std::stop_token withdrawn, OneShotReply<Response> reply) {
        if (withdrawn.stop_requested()) {
            reply.fail(std::make_exception_ptr(CancellationError()));
            return;
        }
        const Uuid waiter = Uuid::random();
        const std::weak_ptr<TessalConversationInteractions> weak = this->weak_from_this();
        auto hook = cancelHook(withdrawn, [weak, waiter] {
            auto self = weak.lock();
            if (self && self->userInputWaiterID_ == waiter) {
                if (auto taken = self->takeUserInputContinuation())
                    taken->fail(std::make_exception_ptr(CancellationError()));
            }
        });
        post(
            reply,
            [](const OneShotReply<Response>& unanswered) {
                unanswered.fail(std::make_exception_ptr(CancellationError()));
            },
            [weak, reply, waiter, withdrawn, hook, request = std::move(request), generationID,
             conversation = std::move(conversation), didPresent = std::move(didPresent)]() mutable {
                auto self = weak.lock();
                const std::optional<Uuid> conversationID =
                    self && !withdrawn.stop_requested() && conversation ? conversation() : std::nullopt;
                if (!conversationID) {
                    reply.fail(std::make_exception_ptr(CancellationError()));
                    return;
                }
                // An earlier question set is withdrawn, not answered.
                std::optional<OneShotReply<Response>> replaced = self->takeUserInputContinuation();
                if (replaced) replaced->fail(std::make_exception_ptr(CancellationError()));
                self->userInputReply_ = reply;
                self->userInputWaiterID_ = waiter;
                self->userInputCancelHook_ = hook;
                self->userInputGeneration_ = generationID;
                self->userInputConversationID_ = conversationID;
                self->setPendingUserInput(std::move(request));
                if (didPresent) didPresent();
            });
    }

    // Worker side: the reply form, waited for. Throws CancellationError when refused,
    // replaced, withdrawn or cancelled.
    Response requestUserInput(Request request, Uuid generationID, std::function<std::optional<Uuid>()> conversation,
                              std::function<void()> didPresent, std::stop_token cancel) {
        if (cancel.stop_requested()) throw CancellationError();
        return awaitReply<Response>(cancel, [&](OneShotReply<Response> reply) {
            requestUserInput(std::move(request), generationID, std::move(conversation), std::move(didPresent), cancel,
                             reply);
        });
    }

    // Accepts a complete, valid answer set for the waiting questions: `record` runs
    // while they are still pending, then the asker resumes with the answers untrimmed.
    bool respondToUserInput(const Response& response, std::optional<Uuid> conversationID,
                            const std::function<bool(Uuid)>& canRespond,
                            const std::function<void(const Request&)>& record) {
        TESSAL_ASSERT_ON_MAIN(*executor_);
        if (!pendingUserInput_ || pendingUserInput_->id != response.requestID) return false;
        if (!userInputGeneration_ || !canRespond || !canRespond(*userInputGeneration_)) return false;
        if (conversationID != userInputConversationID_) return false;
        const auto& questions = pendingUserInput_->questions;
        if (response.answers.size() != questions.size()) return false;
        using QuestionID = std::decay_t<decltype(questions.front().id)>;
        std::set<QuestionID> asked, answered;
        for (const auto& question : questions) asked.insert(question.id);
        for (const auto& answer : response.answers) answered.insert(answer.questionID);
        if (asked != answered) return false;
        for (const auto& answer : response.answers) {
            if (text::isWhitespaceOrEmpty(answer.value) || answer.value.size() > maximumAnswerBytes) return false;
        }
        if (record) record(*pendingUserInput_);
        if (auto reply = takeUserInputContinuation()) (*reply)(response);
        return true;
    }

    // Empties the question slot and hands over its reply, for the caller to resume.
    std::optional<OneShotReply<Response>> takeUserInputContinuation() {
        TESSAL_ASSERT_ON_MAIN(*executor_);
        std::optional<OneShotReply<Response>> reply = std::exchange(userInputReply_, std::nullopt);
        userInputWaiterID_.reset();
        userInputCancelHook_.reset();
        userInputGeneration_.reset();
        userInputConversationID_.reset();
        setPendingUserInput(std::nullopt);
        return reply;
    }

    using SubscriptionId = typename TessalObservers<Field>::SubscriptionId;
    SubscriptionId subscribe(typename TessalObservers<Field>::Observer observer) {
        return observers_.subscribe(std::move(observer));
    }
    void unsubscribe(SubscriptionId id) { observers_.unsubscribe(id); }

private:
    TessalConversationInteractions(std::shared_ptr<MainExecutor> executor, std::shared_ptr<UserDefaults> defaults,
                                   std::shared_ptr<Clock> clock)
        : executor_(std::move(executor)), clock_(std::move(clock)), mode_(std::move(defaults)) {}

    // Posts `work`; a closure the executor drops unrun answers the asker's reply with
    // `unanswered`, so no asker waits for a main thread that has gone.
    template <typename T, typename Unanswer, typename Work>
    void post(const OneShotReply<T>& reply, Unanswer unanswered, Work work) {
        struct Unanswered {
            Unanswered(OneShotReply<T> answer, Unanswer drop) : reply(std::move(answer)), drop(std::move(drop)) {}
            OneShotReply<T> reply;
            Unanswer drop;
            bool ran = false;
            ~Unanswered() {
                if (!ran) drop(reply);
            }
        };
        auto guard = std::make_shared<Unanswered>(reply, std::move(unanswered));
        executor_->post([guard, work = std::move(work)]() mutable {
            guard->ran = true;
            work();
        });
    }

    // Posts `withdraw` to the main thread when `cancel` stops, for as long as the hook
    // lives: the posted install keeps it, then the slot, until the wait leaves it.
    std::shared_ptr<void> cancelHook(std::stop_token cancel, std::function<void()> withdraw) {
        using Callback = std::stop_callback<std::function<void()>>;
        // Weak: the hook rides in a closure the executor holds.
        const std::weak_ptr<MainExecutor> weakExecutor = executor_;
        return std::make_shared<Callback>(std::move(cancel),
                                          std::function<void()>([weakExecutor, withdraw = std::move(withdraw)] {
                                              if (auto executor = weakExecutor.lock()) executor->post(withdraw);
                                          }));
    }

    void setPendingCommandApproval(std::optional<CommandApproval> approval) {
        setPending(pendingCommandApproval_, commandObservedAt_, std::move(approval), Field::pendingCommandApproval);
    }

    void setPendingUserInput(std::optional<Request> request) {
        setPending(pendingUserInput_, userInputObservedAt_, std::move(request), Field::pendingUserInput);
    }

    // A new item (another id, or none) restarts the time it has been shown.
    template <typename Item>
    void setPending(std::optional<Item>& pending, std::optional<Date>& observedAt, std::optional<Item> item,
                    Field field) {
        const auto idOf = [](const std::optional<Item>& value) {
            return value ? std::optional<Uuid>(value->id) : std::nullopt;
        };
        const bool sameID = idOf(item) == idOf(pending);
        pending = std::move(item);
        if (!sameID) observedAt = pending ? std::optional<Date>(clock_->now()) : std::nullopt;
        observers_.notify(field);
    }

    void setShowCommandApproval(bool show) {
        if (showCommandApproval_ == show) return;
        showCommandApproval_ = show;
        observers_.notify(Field::showCommandApproval);
    }

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<Clock> clock_;
    TessalProjectApprovalModeSetting mode_;
    std::optional<Request> pendingUserInput_;
    std::optional<CommandApproval> pendingCommandApproval_;
    bool showCommandApproval_ = false;
    std::optional<Uuid> userInputGeneration_;
    std::optional<Uuid> userInputConversationID_;
    std::optional<Uuid> approvalGeneration_;
    std::optional<Date> userInputObservedAt_;
    std::optional<Date> commandObservedAt_;
    std::optional<OneShotReply<Response>> userInputReply_;
    std::optional<OneShotReply<bool>> approvalReply_;
    std::optional<Uuid> userInputWaiterID_;
    std::optional<Uuid> approvalWaiterID_;
    std::shared_ptr<void> userInputCancelHook_;
    std::shared_ptr<void> approvalCancelHook_;
    TessalObservers<Field> observers_;
};

}  // namespace tessal
