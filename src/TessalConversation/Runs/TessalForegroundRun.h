#pragma once

// Decides which assistant response is live: one foreground response, and at most one
// background response per chat. Every update of a response takes effect only while
// the run still owns its identity, so a stopped, finished or superseded response stops
// writing into its chat. It also holds the response's work: one worker per generation,
// the token stream of a reply, the chain of steering operations of each agent run and
// the settling of a stopped agent run.
//
// Every member is called on the main thread (the executor's), except streamResponse,
// which the generation's own worker calls. Workers hold the run weakly and reach it
// only through closures posted to the executor; the main thread never joins or waits.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/MainExecutor.h"
#include "Platform/Uuid.h"
#include "TessalConversation/Runs/TessalBackgroundConversationRun.h"
#include "TessalConversation/Runs/TessalForegroundRunRoute.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalConversation/Runs/TessalRunHandle.h"
#include "TessalConversation/Runs/TessalTokenWriter.h"
#include "TessalConversation/Support/TessalObservers.h"

namespace tessal {

class TessalForegroundRun : public std::enable_shared_from_this<TessalForegroundRun> {
public:
    enum class Field { activeResponse, isDeveloping, stoppingDevelopmentConversationID, backgroundResponses };

    // Blocking work on a worker thread; the generation's stop token is the worker's
    // current token (Platform/Task.h), and its writes go to the main thread by posts.
    using Operation = std::function<void()>;

    static std::shared_ptr<TessalForegroundRun> create(std::shared_ptr<MainExecutor> executor);

    // Queries.
    bool isGenerating() const { return activeResponse_.has_value(); }
    bool isDeveloping() const { return isDeveloping_; }
    bool isStoppingDevelopment() const { return stoppingDevelopmentConversationID_.has_value(); }
    std::optional<Uuid> activeGeneration() const;
    const std::optional<TessalResponseIdentity>& activeResponse() const { return activeResponse_; }
    const std::optional<Uuid>& stoppingDevelopmentConversationID() const { return stoppingDevelopmentConversationID_; }
    const std::optional<Uuid>& activeBalanceConnectionID() const { return activeBalanceConnectionID_; }
    std::vector<TessalResponseIdentity> backgroundResponseIdentities() const;
    std::optional<TessalResponseIdentity> developmentResponse() const;
    std::optional<TessalResponseIdentity> response(Uuid conversationID) const;
    std::optional<TessalResponseIdentity> responseForGeneration(Uuid generationID) const;
    bool owns(const TessalResponseIdentity& identity) const;
    // How the active response may be handled; meaningful while one is active.
    const TessalForegroundRunRoute& route() const { return route_; }
    std::shared_ptr<TessalForegroundSteering> steering(const TessalResponseIdentity& identity) const;

    // When the observers hear of a response begun: at once, or, for one whose `start`
    // follows in the same turn, once its work is on its worker, so that the request leaves
    // before the views take in the change (and in a later turn should no start come).
    enum class Telling { atOnce, onceStarted };

    // Commands.
    void begin(const TessalResponseIdentity& identity, std::optional<Uuid> balanceConnectionID,
               Telling telling = Telling::atOnce);
    void start(const TessalResponseIdentity& identity, TessalForegroundRunRoute route, Operation operation);
    void beginDevelopment(const TessalResponseIdentity& identity);
    void complete(Uuid generationID);
    // `refreshDevelopment` runs on a worker once the stopped agent run has ended;
    // `didSettle` on the main thread after it. True when a settle follows.
    bool stop(std::function<void()> refreshDevelopment, std::function<void()> didSettle);
    bool moveResponseToBackground();
    void bringResponseToForeground(Uuid conversationID);
    std::optional<TessalBackgroundConversationRun> removeBackgroundResponse(const TessalResponseIdentity& identity);
    // Operations of one agent run run one after another in call order; finishing that
    // run's steering skips those not yet started, and no other run's.
    void enqueueSteering(Uuid generationID, Operation operation);
    // Generation workers (asked to stop), pending steering operations and the settle
    // work, in that order; the caller polls their done flags.
    std::vector<TessalRunHandle> shutdown();

    // Worker side, from inside the generation's operation: streams a reply. `perform`
    // writes pieces and returns the whole text; `receive` gets each piece on the main
    // thread while the response is owned. Returns the text only once every piece
    // written has been delivered and the response is still owned; otherwise throws
    // CancellationError. A failure of `perform` passes through after the drain.
    std::string streamResponse(const TessalResponseIdentity& identity,
                               std::function<void(std::string_view piece)> receive,
                               const std::function<std::string(const TessalTokenWriter&)>& perform);

    using SubscriptionId = TessalObservers<Field>::SubscriptionId;
    SubscriptionId subscribe(TessalObservers<Field>::Observer observer) {
        return observers_.subscribe(std::move(observer));
    }
    void unsubscribe(SubscriptionId id) { observers_.unsubscribe(id); }

private:
    explicit TessalForegroundRun(std::shared_ptr<MainExecutor> executor);

    struct SteeringChain {
        std::shared_ptr<TessalForegroundSteering> steering;
        std::map<Uuid, TessalRunHandle> tasks;
        std::optional<TessalRunHandle> tail;
    };

    void finishSteering(const TessalForegroundRunRoute& route);
    void clearSelection();
    void setActiveResponse(std::optional<TessalResponseIdentity> response, Telling telling = Telling::atOnce);
    // Tells the observers of a response begun `onceStarted`, if they have not heard yet.
    void tellBegun();
    void setDeveloping(bool developing);
    void setStoppingConversation(std::optional<Uuid> conversationID);
    void generationEnded(Uuid generationID);
    void steeringEnded(const TessalForegroundSteering* steering, Uuid key);
    // Asks the main thread whether the response is still owned and its work not cancelled.
    bool stillOwned(const TessalResponseIdentity& identity, std::stop_token token) const;
    // For a worker on the way to its request, which must not wait for a main thread busy
    // showing the send: false when the work is cancelled; a response found no longer
    // owned once the main thread looks has its work cancelled there.
    bool goesOn(const TessalResponseIdentity& identity, std::stop_token token) const;

    std::shared_ptr<MainExecutor> executor_;
    std::optional<TessalResponseIdentity> activeResponse_;
    bool isDeveloping_ = false;
    std::optional<Uuid> stoppingDevelopmentConversationID_;
    std::map<Uuid, TessalBackgroundConversationRun> backgroundResponses_;
    std::optional<Uuid> activeBalanceConnectionID_;
    TessalForegroundRunRoute route_;
    std::map<Uuid, TessalRunHandle> generationTasks_;
    std::map<const TessalForegroundSteering*, SteeringChain> steeringChains_;
    std::optional<TessalRunHandle> stoppingDevelopmentTask_;
    std::optional<Uuid> stoppingDevelopmentID_;
    TessalObservers<Field> observers_;
    // The active response has changed and the observers are yet to hear of it.
    bool begunUntold_ = false;
};

}  // namespace tessal
