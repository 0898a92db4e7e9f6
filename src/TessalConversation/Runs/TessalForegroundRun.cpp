/*
 * Tracks the one response in the foreground and those that go on in the background, and runs their
 * work on workers. begin selects a response and start launches its generation; complete, stop or
 * moveResponseToBackground clear the selection again. The record of who owns what belongs to the
 * main thread: workers reach it through posted closures or callOnMain and hold the run weakly
 * between uses. streamResponse brings a generation's pieces to the main thread in order through
 * TessalTokenStream, and drops them once the response is no longer owned. Steering operations of
 * one agent run form a chain and run one after another.
 */
#include "TessalConversation/Runs/TessalForegroundRun.h"

#include <deque>
#include <exception>
#include <utility>

#include "Platform/Error.h"
#include "Platform/Task.h"

namespace tessal {

// The queue between a producer thread and the main thread. A push takes the lock only
// to append, and posts one drain when none is pending; the drain takes the whole batch
// and delivers it piece by piece while the response is owned.
class TessalTokenStream : public std::enable_shared_from_this<TessalTokenStream> {
public:
    using Deliver = std::function<bool(const std::string&)>;

    TessalTokenStream(std::shared_ptr<MainExecutor> executor, Deliver deliver)
        : executor_(std::move(executor)), deliver_(std::move(deliver)) {}

    // Pieces that arrive while a drain is pending join its batch, so a burst of small ones costs
    // one posted closure. After close or a refused delivery a piece is ignored and not counted, so
    // waitConsumed does not wait for it.
    void push(std::string_view piece) {
        bool postDrain = false;
        {
            std::lock_guard lock(mutex_);
            if (ended_ || closed_) return;
            pending_.emplace_back(piece);
            ++pushed_;
            postDrain = !drainPosted_;
            drainPosted_ = true;
        }
        if (postDrain) executor_->post([self = shared_from_this()] { self->drain(); });
    }

    // Refuses new pieces, while those already queued are still delivered. It belongs before
    // waitConsumed, since `pushed_` could otherwise go on growing during the wait.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }

    // Blocks the producer's worker until every piece was delivered or dropped; false
    // when `cancel` came first.
    bool waitConsumed(std::stop_token cancel) {
        // Not for the main thread: drain runs there, and blocking it would leave the awaited
        // pieces unconsumed.
        std::unique_lock lock(mutex_);
        return consumedChanged_.wait(lock, cancel, [this] { return ended_ || consumed_ == pushed_; });
    }

private:
    void drain() {
        std::deque<std::string> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
            // Cleared under the same lock as the swap, so a piece pushed during the delivery posts
            // a further drain. Cleared after the delivery, it would leave that piece stranded in
            // the queue.
            drainPosted_ = false;
        }
        std::size_t delivered = 0;
        bool stopped = ended();
        // Delivers without holding the lock, so the producer can go on pushing meanwhile.
        for (; !stopped && delivered < batch.size(); ++delivered) {
            if (!deliver_(batch[delivered])) stopped = true;
        }
        {
            std::lock_guard lock(mutex_);
            // The piece that failed and every later one are dropped unread.
            consumed_ += batch.size();
            // If five pieces were taken and the third was refused, two were delivered but all five
            // count as consumed, and whatever was queued meanwhile is dropped too. That releases
            // waitConsumed.
            if (stopped) {
                ended_ = true;
                consumed_ += pending_.size();
                pending_.clear();
            }
        }
        consumedChanged_.notify_all();
    }

    bool ended() {
        std::lock_guard lock(mutex_);
        return ended_;
    }

    std::shared_ptr<MainExecutor> executor_;
    Deliver deliver_;
    std::mutex mutex_;
    // The `_any` kind, because its wait accepts a stop token.
    std::condition_variable_any consumedChanged_;
    std::deque<std::string> pending_;
    bool drainPosted_ = false;
    // Set from the producer's side: nothing more comes in, but the queue is still worked off.
    // `ended_` is set by drain after a refusal and empties the queue.
    bool closed_ = false;
    bool ended_ = false;
    // Counts accepted pieces; `consumed_` counts those delivered or dropped. When the two are
    // equal, nothing is outstanding.
    std::size_t pushed_ = 0;
    std::size_t consumed_ = 0;
};

void TessalTokenWriter::write(std::string_view piece) const { stream_->push(piece); }

// The object has to be owned by a shared pointer, because its methods hand weak_from_this to their
// workers.
std::shared_ptr<TessalForegroundRun> TessalForegroundRun::create(std::shared_ptr<MainExecutor> executor) {
    return std::shared_ptr<TessalForegroundRun>(new TessalForegroundRun(std::move(executor)));
}

TessalForegroundRun::TessalForegroundRun(std::shared_ptr<MainExecutor> executor) : executor_(std::move(executor)) {
    // The first send's request leaves as soon as the later ones'.
    preparePromptWork();
}

std::optional<Uuid> TessalForegroundRun::activeGeneration() const {
    if (!activeResponse_) return std::nullopt;
    return activeResponse_->generationID;
}

std::vector<TessalResponseIdentity> TessalForegroundRun::backgroundResponseIdentities() const {
    std::vector<TessalResponseIdentity> identities;
    for (const auto& [conversation, run] : backgroundResponses_) identities.push_back(run.response);
    return identities;
}

// Prefers the foreground response; otherwise takes the first steerable one in the order of the
// background map.
std::optional<TessalResponseIdentity> TessalForegroundRun::developmentResponse() const {
    if (activeResponse_ && route_.kind == TessalForegroundRunRoute::Kind::steerableDevelopment) return activeResponse_;
    for (const auto& [conversation, run] : backgroundResponses_) {
        if (run.route.kind == TessalForegroundRunRoute::Kind::steerableDevelopment) return run.response;
    }
    return std::nullopt;
}

std::optional<TessalResponseIdentity> TessalForegroundRun::response(Uuid conversationID) const {
    if (activeResponse_ && activeResponse_->conversationID == conversationID) return activeResponse_;
    if (auto found = backgroundResponses_.find(conversationID); found != backgroundResponses_.end())
        return found->second.response;
    return std::nullopt;
}

std::optional<TessalResponseIdentity> TessalForegroundRun::responseForGeneration(Uuid generationID) const {
    if (activeResponse_ && activeResponse_->generationID == generationID) return activeResponse_;
    for (const auto& [conversation, run] : backgroundResponses_) {
        if (run.response.generationID == generationID) return run.response;
    }
    return std::nullopt;
}

// Compares the whole identity, so an earlier generation of the same conversation is not owned.
// Foreground and background count alike, which is why a stream goes on when its response moves
// between them.
bool TessalForegroundRun::owns(const TessalResponseIdentity& identity) const {
    return response(identity.conversationID) == identity;
}

// Null for a response that is not held and for one whose route is not steerable; enqueueSteering
// then runs nothing.
std::shared_ptr<TessalForegroundSteering> TessalForegroundRun::steering(const TessalResponseIdentity& identity) const {
    if (activeResponse_ == identity)
        return route_.kind == TessalForegroundRunRoute::Kind::steerableDevelopment ? route_.steering : nullptr;
    if (auto found = backgroundResponses_.find(identity.conversationID);
        found != backgroundResponses_.end() && found->second.response == identity) {
        const auto& route = found->second.route;
        return route.kind == TessalForegroundRunRoute::Kind::steerableDevelopment ? route.steering : nullptr;
    }
    return nullptr;
}

void TessalForegroundRun::begin(const TessalResponseIdentity& identity, std::optional<Uuid> balanceConnectionID,
                                Telling telling) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Refuses without a word when the foreground is taken or the conversation already has a
    // background response, since the background map has room for one per conversation.
    if (activeResponse_ || backgroundResponses_.contains(identity.conversationID)) return;
    activeBalanceConnectionID_ = balanceConnectionID;
    setActiveResponse(identity, telling);
}

void TessalForegroundRun::start(const TessalResponseIdentity& identity, TessalForegroundRunRoute route,
                                Operation operation) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Needs a begin with the same identity first, and does not launch a generation that still has
    // an entry. A refused start also sends the delayed notification, so observers hear of the
    // begun response.
    if (activeResponse_ != identity || generationTasks_.contains(identity.generationID)) {
        tellBegun();
        return;
    }
    route_ = std::move(route);
    TessalRunHandle handle;
    // Entered before the work starts, so that stop, shutdown and goesOn can find and cancel it
    // however early it runs. Copies of a handle stand for the same task: the worker marks its copy
    // done while others wait on theirs.
    generationTasks_.emplace(identity.generationID, handle);
    std::weak_ptr<TessalForegroundRun> weak = weak_from_this();
    // The request leaves while the main thread goes on showing the new rows.
    startPromptWork(handle.token(), [weak, executor = executor_, identity, handle, operation = std::move(operation)] {
        try {
            bool owned = false;
            // This does not wait for the main thread. If the response turns out to be no longer
            // owned, the cancellation arrives through the token while the operation runs.
            if (auto run = weak.lock()) owned = run->goesOn(identity, handle.token());
            if (owned) operation();
        } catch (...) {
            // The operation reports its own failures; the entry must go in any case.
        }
        // Marked here and not in the posted closure, so that whoever waits for this task does not
        // also wait for the main thread.
        handle.markDone();
        executor->post([weak, generationID = identity.generationID] {
            if (auto run = weak.lock()) run->generationEnded(generationID);
        });
    });
    tellBegun();
}

void TessalForegroundRun::beginDevelopment(const TessalResponseIdentity& identity) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (activeResponse_ == identity) {
        setDeveloping(true);
        return;
    }
    if (auto found = backgroundResponses_.find(identity.conversationID);
        found != backgroundResponses_.end() && found->second.response == identity) {
        // Kept in the stored run, from which bringResponseToForeground restores it.
        found->second.isDeveloping = true;
        observers_.notify(Field::backgroundResponses);
    }
}

void TessalForegroundRun::complete(Uuid generationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // A late completion of an earlier generation must not clear the response that has since taken
    // its place. A background generation is left as it is.
    if (activeGeneration() != generationID) return;
    finishSteering(route_);
    clearSelection();
}

// True means that a settle task follows, so false can also mean that a response was stopped
// without one. `refreshDevelopment` runs on the settle's worker, `didSettle` on the main thread.
bool TessalForegroundRun::stop(std::function<void()> refreshDevelopment, std::function<void()> didSettle) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!activeResponse_) return false;
    std::optional<TessalRunHandle> generation;
    if (auto found = generationTasks_.find(activeResponse_->generationID); found != generationTasks_.end())
        generation = found->second;
    const bool settles = generation && isDeveloping_;
    if (settles) {
        // Marks this stop as the latest. If another agent run is stopped while this one still
        // winds down, the ids differ, and the older settle no longer clears the state that now
        // belongs to the newer stop.
        const Uuid stopID = Uuid::random();
        stoppingDevelopmentID_ = stopID;
        setStoppingConversation(activeResponse_->conversationID);
        TessalRunHandle settle;
        stoppingDevelopmentTask_ = settle;
        std::weak_ptr<TessalForegroundRun> weak = weak_from_this();
        startDetachedWork(settle.token(), [weak, executor = executor_, generation = *generation, settle, stopID,
                                           refresh = std::move(refreshDevelopment), didSettle = std::move(didSettle)] {
            const auto isCurrent = [weak, stopID] {
                auto run = weak.lock();
                return run && run->stoppingDevelopmentID_ == stopID;
            };
            try {
                // However long the agent needs to wind down.
                generation.waitUntilDone(settle.token());
                // The id is compared on the main thread, where it is written, and again after the
                // refresh, because a newer stop may have come in between.
                if (callOnMain<bool>(*executor, settle.token(), isCurrent)) {
                    if (refresh) refresh();
                    callOnMain<bool>(*executor, settle.token(), [weak, stopID, didSettle] {
                        auto run = weak.lock();
                        if (!run || run->stoppingDevelopmentID_ != stopID) return false;
                        run->setStoppingConversation(std::nullopt);
                        run->stoppingDevelopmentID_.reset();
                        run->stoppingDevelopmentTask_.reset();
                        if (didSettle) didSettle();
                        return true;
                    });
                }
            } catch (...) {
                // A dropped closure or a failed refresh ends the settle quietly.
            }
            settle.markDone();
        });
    }
    // `generation` was copied out above because clearSelection loses the identity it is found by,
    // and steering is finished first because clearSelection also resets the route. The
    // cancellation comes last, when the response is already unowned.
    finishSteering(route_);
    clearSelection();
    if (generation) generation->cancel();
    return settles;
}

bool TessalForegroundRun::moveResponseToBackground() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Refused as well before start has entered the generation's task and after generationEnded has
    // removed it: there would be nothing left to go on.
    if (route_.kind == TessalForegroundRunRoute::Kind::foregroundOnly || !activeResponse_ ||
        !generationTasks_.contains(activeResponse_->generationID))
        return false;
    // Stored before the selection is cleared, so the response stays owned throughout and its
    // pieces keep arriving. Its steering is not finished, so queued operations go on too.
    backgroundResponses_[activeResponse_->conversationID] =
        TessalBackgroundConversationRun{*activeResponse_, activeBalanceConnectionID_, route_, isDeveloping_};
    observers_.notify(Field::backgroundResponses);
    clearSelection();
    return true;
}

void TessalForegroundRun::bringResponseToForeground(Uuid conversationID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (activeResponse_) return;
    auto found = backgroundResponses_.find(conversationID);
    if (found == backgroundResponses_.end()) return;
    TessalBackgroundConversationRun run = std::move(found->second);
    // Has to leave the map before begin, which refuses a conversation that still has a background
    // entry. begin sets neither the route nor the developing flag, so both are restored
    // afterwards.
    backgroundResponses_.erase(found);
    observers_.notify(Field::backgroundResponses);
    begin(run.response, run.balanceConnectionID);
    route_ = run.route;
    setDeveloping(run.isDeveloping);
}

std::optional<TessalBackgroundConversationRun> TessalForegroundRun::removeBackgroundResponse(
    const TessalResponseIdentity& identity) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto found = backgroundResponses_.find(identity.conversationID);
    // The whole identity must match, so a newer response in the same conversation is not removed
    // by mistake. The generation's task is not cancelled here, but its further pieces are refused
    // because owns now fails.
    if (found == backgroundResponses_.end() || found->second.response != identity) return std::nullopt;
    TessalBackgroundConversationRun run = std::move(found->second);
    finishSteering(run.route);
    backgroundResponses_.erase(found);
    observers_.notify(Field::backgroundResponses);
    return run;
}

void TessalForegroundRun::enqueueSteering(Uuid generationID, Operation operation) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto response = responseForGeneration(generationID);
    if (!response) return;
    const auto steeringOfRun = steering(*response);
    if (!steeringOfRun) return;
    SteeringChain& chain = steeringChains_[steeringOfRun.get()];
    // The chain is found by the address of the steering object. Holding the object here keeps that
    // address from being reused while the chain exists.
    chain.steering = steeringOfRun;
    const Uuid key = Uuid::random();
    const std::optional<TessalRunHandle> predecessor = chain.tail;
    TessalRunHandle handle;
    chain.tasks.emplace(key, handle);
    // With A running, B waits for A and C waits for B, so operations run in the order they were
    // queued.
    chain.tail = handle;
    std::weak_ptr<TessalForegroundRun> weak = weak_from_this();
    startDetachedWork(handle.token(), [weak, executor = executor_, handle, predecessor, response = *response, key,
                                       chainKey = steeringOfRun.get(), operation = std::move(operation)] {
        try {
            // A predecessor's cancellation does not pass on: only its end is awaited.
            if (predecessor) predecessor->waitUntilDone(handle.token());
            // Asked on the main thread just before the operation. finishSteering cancels on that
            // thread, so an operation held up behind a slow one sees here that its response has
            // ended meanwhile.
            const bool proceed =
                !handle.isCancelled() && callOnMain<bool>(*executor, handle.token(), [weak, response, handle] {
                    auto run = weak.lock();
                    return run && !handle.isCancelled() && run->steering(response) != nullptr;
                });
            if (proceed) operation();
        } catch (...) {
            // The operation reports its own failures.
        }
        handle.markDone();
        executor->post([weak, chainKey, key] {
            if (auto run = weak.lock()) run->steeringEnded(chainKey, key);
        });
    });
}

// Finishes the steering of all held responses and cancels the generations, but waits for nothing:
// the caller gets the handles to wait on. A running settle is handed back without being cancelled.
std::vector<TessalRunHandle> TessalForegroundRun::shutdown() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    finishSteering(route_);
    clearSelection();
    for (const auto& [conversation, run] : backgroundResponses_) finishSteering(run.route);
    if (!backgroundResponses_.empty()) {
        backgroundResponses_.clear();
        observers_.notify(Field::backgroundResponses);
    }
    std::vector<TessalRunHandle> handles;
    for (const auto& [generation, handle] : generationTasks_) {
        handle.cancel();
        handles.push_back(handle);
    }
    for (const auto& [steering, chain] : steeringChains_) {
        for (const auto& [key, handle] : chain.tasks) handles.push_back(handle);
    }
    if (stoppingDevelopmentTask_) handles.push_back(*stoppingDevelopmentTask_);
    return handles;
}

// Runs on a worker and blocks it until the pieces have been handled. The text is returned when the
// queue is settled and the response is still owned; otherwise the call ends with
// CancellationError.
std::string TessalForegroundRun::streamResponse(const TessalResponseIdentity& identity,
                                                std::function<void(std::string_view piece)> receive,
                                                const std::function<std::string(const TessalTokenWriter&)>& perform) {
    const std::stop_token token = task::currentStopToken();
    if (!goesOn(identity, token)) throw CancellationError();
    std::weak_ptr<TessalForegroundRun> weak = weak_from_this();
    auto stream = std::make_shared<TessalTokenStream>(
        executor_, [weak, identity, token, receive = std::move(receive)](const std::string& piece) {
            auto run = weak.lock();
            // Checked for each piece on the main thread, so nothing reaches `receive` after the
            // response was stopped or replaced. Returning false ends the stream.
            if (!run || token.stop_requested() || !run->owns(identity)) return false;
            receive(piece);
            return true;
        });
    std::string text;
    try {
        text = perform(TessalTokenWriter(stream));
    } catch (...) {
        // Pieces written before the failure are still handled first, so the caller sees the
        // exception after the partial text.
        stream->close();
        stream->waitConsumed(token);
        throw;
    }
    stream->close();
    // A refused piece also ends the wait with true, so ownership has to be asked for separately
    // before the text is handed out.
    if (!stream->waitConsumed(token) || !stillOwned(identity, token)) throw CancellationError();
    return text;
}

// Waits for the main thread's answer, unlike goesOn. A call cancelled on the way counts as no
// longer owned.
bool TessalForegroundRun::stillOwned(const TessalResponseIdentity& identity, std::stop_token token) const {
    if (token.stop_requested()) return false;
    std::weak_ptr<const TessalForegroundRun> weak = weak_from_this();
    try {
        return callOnMain<bool>(*executor_, token, [weak, identity, token] {
            auto run = weak.lock();
            return run && !token.stop_requested() && run->owns(identity);
        });
    } catch (const CancellationError&) {
        return false;
    }
}

// Says yes at once unless the token is already stopped, which spares the worker a wait for the
// main thread. The real check is posted and, if the response is not owned, cancels the generation
// through its entry; with no entry there is nothing to cancel.
bool TessalForegroundRun::goesOn(const TessalResponseIdentity& identity, std::stop_token token) const {
    if (token.stop_requested()) return false;
    std::weak_ptr<const TessalForegroundRun> weak = weak_from_this();
    executor_->post([weak, identity] {
        auto run = weak.lock();
        if (!run || run->owns(identity)) return;
        if (auto task = run->generationTasks_.find(identity.generationID); task != run->generationTasks_.end())
            task->second.cancel();
    });
    return true;
}

// Does nothing for a route that cannot be steered. Cancelled operations stay in the chain until
// steeringEnded removes them, so shutdown can still return their handles.
void TessalForegroundRun::finishSteering(const TessalForegroundRunRoute& route) {
    if (route.kind != TessalForegroundRunRoute::Kind::steerableDevelopment || !route.steering) return;
    // Only this run's operations: another agent run's steering goes on.
    if (auto chain = steeringChains_.find(route.steering.get()); chain != steeringChains_.end()) {
        for (const auto& [key, handle] : chain->second.tasks) handle.cancel();
        // An operation queued on this chain afterwards then does not wait for the cancelled ones.
        chain->second.tail.reset();
    }
    route.steering->pendingMessageIDs.clear();
    if (route.steering->inbox) route.steering->inbox->close();
}

// The route and the connection are reset before the first notification, so observers do not find
// those of the response that has gone. A caller that must finish steering has to do so before this
// call.
void TessalForegroundRun::clearSelection() {
    route_ = TessalForegroundRunRoute::foregroundOnly();
    activeBalanceConnectionID_.reset();
    setDeveloping(false);
    setActiveResponse(std::nullopt);
}

void TessalForegroundRun::setActiveResponse(std::optional<TessalResponseIdentity> response, Telling telling) {
    if (activeResponse_ == response) return;
    activeResponse_ = std::move(response);
    if (telling == Telling::atOnce) {
        begunUntold_ = false;
        observers_.notify(Field::activeResponse);
        return;
    }
    // The notification is held back until start has launched the request. start or the closure
    // posted below sends it, whichever comes first, and the cleared flag makes the other do
    // nothing.
    begunUntold_ = true;
    // Should no start follow, the observers still hear of it.
    executor_->post([weak = weak_from_this()] {
        if (auto run = weak.lock()) run->tellBegun();
    });
}

void TessalForegroundRun::tellBegun() {
    if (!begunUntold_) return;
    begunUntold_ = false;
    observers_.notify(Field::activeResponse);
}

void TessalForegroundRun::setDeveloping(bool developing) {
    if (isDeveloping_ == developing) return;
    isDeveloping_ = developing;
    observers_.notify(Field::isDeveloping);
}

void TessalForegroundRun::setStoppingConversation(std::optional<Uuid> conversationID) {
    if (stoppingDevelopmentConversationID_ == conversationID) return;
    stoppingDevelopmentConversationID_ = conversationID;
    observers_.notify(Field::stoppingDevelopmentConversationID);
}

// Runs on the main thread after the task is done. Until then the entry keeps start from launching
// the same generation twice.
void TessalForegroundRun::generationEnded(Uuid generationID) { generationTasks_.erase(generationID); }

void TessalForegroundRun::steeringEnded(const TessalForegroundSteering* steering, Uuid key) {
    auto chain = steeringChains_.find(steering);
    if (chain == steeringChains_.end()) return;
    // The chain may already be gone or may have been cancelled meanwhile, so a missing chain is
    // passed over above and erasing an absent key has no effect.
    chain->second.tasks.erase(key);
    if (chain->second.tasks.empty()) {
        // The last operation of the chain has ended; a new one starts a new chain.
        steeringChains_.erase(chain);
    }
}

}  // namespace tessal
