/*
 * Drives one TessalForegroundRun through begin, start, background moves, stop, complete and
 * shutdown, with the test thread acting as the main thread. Operations run on workers, while
 * anything posted to the executor waits until a test pumps it with runUntil or runUntilIdle, so
 * each test decides when main-thread work happens. The usual order is begin, start, then
 * beginDevelopment for an agent run; gates and atomics hold a worker at a known point in between.
 * Workers refer to locals of the test body, which are gone before TearDown runs, so a body has to
 * see those workers past their last use first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "TessalConversation/Runs/RunTestSupport.h"

namespace tessal {
namespace {

using test::Gate;
using test::newIdentity;
using Route = TessalForegroundRunRoute;

// Both fields are new for each test, so no response, subscription or queued task carries over from
// one test to another.
class ForegroundRun : public testing::Test {
protected:
    void TearDown() override {
        // Every worker ends before the test does.
        shutDownAndWait();
        // Runs what the workers posted on their way out, after the last handle was already done.
        executor->runUntilIdle();
    }

    // Shuts the run down and runs the main queue until every worker it handed back is done.
    void shutDownAndWait() {
        // A test may call this itself and TearDown calls it again, so shutdown has to bear being
        // called twice.
        const auto handles = run->shutdown();
        // The queue is pumped while waiting because a worker may need the main thread to finish; a
        // plain blocking wait here could leave both waiting on each other. With no handles the
        // condition holds at once.
        executor->runUntil([&] {
            for (const auto& handle : handles) {
                if (!handle.isDone()) return false;
            }
            return true;
        });
    }

    // An operation that waits until its generation is stopped.
    static TessalForegroundRun::Operation untilStopped(std::atomic<bool>* ended = nullptr,
                                                       std::atomic<bool>* started = nullptr) {
        // The stop token is read inside the returned function, on the worker, so it is the token
        // of the generation that runs it. If the stop came first, the callback runs while it is
        // being constructed and the wait returns at once. The callback is declared after the gate,
        // so it is unregistered before the gate is destroyed. The optional flags must outlive the
        // worker.
        return [ended, started] {
            if (started) *started = true;
            Gate never;
            std::stop_callback wake(task::currentStopToken(), [&never] { never.open(); });
            never.wait();
            if (ended) *ended = true;
        };
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // Created from the executor declared above it, so the two fields have to stay in this order.
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
};

TEST_F(ForegroundRun, BeginKeepsTheFirstResponseAndRefusesAChatWithABackgroundRun) {
    const auto first = newIdentity();
    const auto second = newIdentity();
    run->begin(first, Uuid::random());
    // The foreground holds one response, so this begin is refused without an error and the second
    // identity is simply not owned.
    run->begin(second, std::nullopt);
    EXPECT_EQ(run->activeResponse(), first);
    EXPECT_FALSE(run->owns(second));

    run->start(first, Route::backgroundCapable(), untilStopped());
    ASSERT_TRUE(run->moveResponseToBackground());
    // Only the conversation is shared and the generation is new, so the refusal below has to come
    // from the chat already having a background run.
    const auto sameChat = newIdentity(first.conversationID);
    run->begin(sameChat, std::nullopt);
    EXPECT_FALSE(run->isGenerating());
    EXPECT_TRUE(run->owns(first));
}

// Follows one agent run to the background and back, and checks that what belongs to the response
// travels with it instead of staying with the foreground.
TEST_F(ForegroundRun, BringingBackRestoresRouteFlagAndBalanceConnection) {
    const auto identity = newIdentity();
    const Uuid balance = Uuid::random();
    auto steering = test::newSteering(std::make_shared<test::CountingInbox>());
    run->begin(identity, balance);
    run->start(identity, Route::steerableDevelopment(steering), untilStopped());
    run->beginDevelopment(identity);
    ASSERT_TRUE(run->moveResponseToBackground());
    EXPECT_FALSE(run->isGenerating());
    EXPECT_FALSE(run->isDeveloping());
    // The foreground no longer develops, yet the run is still known as the developing response
    // while it is in the background.
    EXPECT_EQ(run->developmentResponse(), identity);

    // The lookup is by conversation, not by generation.
    run->bringResponseToForeground(identity.conversationID);
    EXPECT_EQ(run->activeResponse(), identity);
    EXPECT_TRUE(run->isDeveloping());
    EXPECT_EQ(run->activeBalanceConnectionID(), balance);
    EXPECT_EQ(run->steering(identity), steering);
    EXPECT_TRUE(run->backgroundResponseIdentities().empty());
}

TEST_F(ForegroundRun, AGenerationStartsOnceAndKeepsItsFirstRoute) {
    const auto identity = newIdentity();
    run->begin(identity, std::nullopt);
    std::atomic<int> started{0};
    run->start(identity, Route::backgroundCapable(), [&started] {
        ++started;
        // Runs in place on the same worker, which keeps the generation alive until TearDown stops
        // it.
        untilStopped()();
    });
    // Had this second start won, its foregroundOnly route would make the move below fail and its
    // operation would count a second time.
    run->start(identity, Route::foregroundOnly(), [&started] { ++started; });
    EXPECT_TRUE(run->moveResponseToBackground()) << "the first route still holds";
    // Also keeps the counter alive until the worker has finished with it; after the increment that
    // worker touches no local.
    executor->runUntil([&] { return started == 1; });
}

// A send's response begun to be told once started: the observers hear of it once, after
// its work is on its worker (the operation can run while they are told); one never
// started is still told, in a later turn; one told at once is not told again.
TEST_F(ForegroundRun, ObserversHearOfAResponseBegunOnceStartedAfterItsWorkIsOnItsWay) {
    std::vector<std::string> heard;
    std::promise<void> operationRan;
    auto ran = operationRan.get_future().share();
    const auto subscription = run->subscribe([&](TessalForegroundRun::Field field) {
        if (field != TessalForegroundRun::Field::activeResponse) return;
        // Blocks the telling thread until the operation has run. If observers were told before the
        // work was handed to its worker, this would time out and the entry would lack ", working".
        // Once set, the future stays ready, so later entries carry the suffix even for a response
        // that has no operation at all.
        const bool working = ran.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        heard.push_back(std::string(run->isGenerating() ? "active" : "idle") + (working ? ", working" : ""));
    });
    const auto started = newIdentity();
    run->begin(started, std::nullopt, TessalForegroundRun::Telling::onceStarted);
    EXPECT_TRUE(run->owns(started));
    EXPECT_TRUE(heard.empty()) << "told before the start";
    // The entry is expected without pumping the queue, so start itself tells the observers before
    // it returns.
    run->start(started, Route::foregroundOnly(), [&operationRan] { operationRan.set_value(); });
    EXPECT_EQ(heard, std::vector<std::string>{"active, working"});
    run->complete(started.generationID);
    executor->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"active, working", "idle, working"})) << "told twice";

    heard.clear();
    const auto neverStarted = newIdentity();
    run->begin(neverStarted, std::nullopt, TessalForegroundRun::Telling::onceStarted);
    EXPECT_TRUE(heard.empty());
    // Nothing starts this response, so the telling comes from a turn that begin left on the queue.
    executor->runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"active, working"});
    run->complete(neverStarted.generationID);

    // Cleared right after complete without pumping; since no "idle" entry turns up later, complete
    // has told its observers by the time it returns.
    heard.clear();
    const auto atOnce = newIdentity();
    run->begin(atOnce, std::nullopt);
    EXPECT_EQ(heard, std::vector<std::string>{"active, working"});
    run->start(atOnce, Route::foregroundOnly(), [] {});
    executor->runUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"active, working"});
    // The observer refers to locals of this test, and the shutdown in TearDown can still change
    // the active response.
    run->unsubscribe(subscription);
}

// A move can be refused for two separate reasons, no start yet or a route that stays in the
// foreground, and a refused move leaves the response where it was.
TEST_F(ForegroundRun, MovingNeedsAStartedBackgroundCapableResponse) {
    const auto identity = newIdentity();
    run->begin(identity, std::nullopt);
    EXPECT_FALSE(run->moveResponseToBackground()) << "not started";
    run->start(identity, Route::foregroundOnly(), untilStopped());
    EXPECT_FALSE(run->moveResponseToBackground());
    EXPECT_EQ(run->activeResponse(), identity);
}

TEST_F(ForegroundRun, CompleteOfAnotherGenerationChangesNothing) {
    const auto identity = newIdentity();
    run->begin(identity, std::nullopt);
    // Completion is matched by generation, so a late report from some other generation can't end
    // the current response.
    run->complete(Uuid::random());
    EXPECT_EQ(run->activeResponse(), identity);
    // A response that was begun but never started can be completed too.
    run->complete(identity.generationID);
    EXPECT_FALSE(run->isGenerating());
    EXPECT_FALSE(run->owns(identity));
}

// The producer writes "one", is stopped, then still writes "two" and "three" and returns its whole
// text. Only "one" may arrive, and streamResponse has to throw CancellationError in place of
// returning that text.
TEST_F(ForegroundRun, StoppedReplyDeliversNothingMoreAndFailsWithCancellation) {
    const auto identity = newIdentity();
    test::Record received;
    Gate wroteFirst, stopped;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> returned{false};
    run->begin(identity, std::nullopt);
    // A plain pointer is enough, since TearDown waits for the workers while the fixture still
    // holds the run.
    TessalForegroundRun* live = run.get();
    run->start(identity, Route::backgroundCapable(), [&, live] {
        try {
            live->streamResponse(
                identity, [&](std::string_view piece) { received.add(std::string(piece)); },
                [&](const TessalTokenWriter& writer) {
                    writer.write("one");
                    wroteFirst.open();
                    stopped.wait();
                    // A producer that ignores the stop and goes on writing.
                    writer.write("two");
                    writer.write("three");
                    return std::string("onetwothree");
                });
        } catch (const CancellationError&) {
            cancelled = true;
        }
        returned = true;
    });
    // Pumping delivers the first piece. Stopping before that could drop "one" as well, and the
    // test would no longer tell early pieces from late ones.
    executor->runUntil([&] { return received.size() == 1; });

    int settled = 0;
    // beginDevelopment was never called, so this is a chat reply: stop returns false, sets no
    // stopping marker and never calls the settled callback.
    EXPECT_FALSE(run->stop(nullptr, [&] { ++settled; })) << "a chat reply does not settle";
    EXPECT_FALSE(run->isStoppingDevelopment());
    stopped.open();
    executor->runUntil([&] { return returned.load(); });
    // Anything still queued for delivery would land now, before the checks that nothing more came.
    executor->runUntilIdle();

    EXPECT_TRUE(cancelled);
    EXPECT_EQ(received.entries(), std::vector<std::string>{"one"});
    EXPECT_EQ(settled, 0);
}

// Writes "a" in the foreground and "b" after the move, so the receiver must see both and the reply
// must return "ab", as if the response had never moved.
TEST_F(ForegroundRun, BackgroundReplyKeepsReceivingAndReturnsItsText) {
    const auto identity = newIdentity();
    test::Record received;
    Gate moved;
    std::string text;
    std::atomic<bool> returned{false};
    run->begin(identity, std::nullopt);
    TessalForegroundRun* live = run.get();
    run->start(identity, Route::backgroundCapable(), [&, live] {
        text = live->streamResponse(
            identity, [&](std::string_view piece) { received.add(std::string(piece)); },
            [&](const TessalTokenWriter& writer) {
                writer.write("a");
                moved.wait();
                writer.write("b");
                return std::string("ab");
            });
        // Set after the text is assigned; the atomic store is what lets the test thread read that
        // plain string without a race.
        returned = true;
    });
    executor->runUntil([&] { return received.size() == 1; });
    ASSERT_TRUE(run->moveResponseToBackground());
    moved.open();
    executor->runUntil([&] { return returned.load(); });

    EXPECT_EQ(text, "ab");
    EXPECT_EQ(received.entries(), (std::vector<std::string>{"a", "b"}));
    // A background reply stays owned after its operation has returned, until it is removed here.
    EXPECT_TRUE(run->removeBackgroundResponse(identity).has_value());
    EXPECT_FALSE(run->owns(identity));
}

// A stopped agent run leaves the foreground at once but settles later: first its operation ends,
// then the refresh runs, then the settled callback.
TEST_F(ForegroundRun, StoppedAgentRunSettlesOnceAfterItsTaskAndRefresh) {
    const auto identity = newIdentity();
    std::atomic<bool> ended{false};
    std::atomic<bool> started{false};
    std::atomic<int> refreshed{0};
    // A plain int, so the settled callback has to run on the thread that pumps the queue.
    int settled = 0;
    run->begin(identity, std::nullopt);
    run->start(identity, Route::steerableDevelopment(test::newSteering(std::make_shared<test::CountingInbox>())),
               untilStopped(&ended, &started));
    run->beginDevelopment(identity);
    // Makes the stop hit an operation that is already waiting, so that the ended flag shows it
    // wound down before the settling.
    executor->runUntil([&] { return started.load(); });

    EXPECT_TRUE(run->stop([&] { ++refreshed; }, [&] { ++settled; }));
    EXPECT_EQ(run->stoppingDevelopmentConversationID(), identity.conversationID);
    EXPECT_FALSE(run->isGenerating());
    executor->runUntil([&] { return settled == 1; });

    EXPECT_TRUE(ended);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(run->isStoppingDevelopment());
}

// Two agent runs are stopped while both still wind down. The marker belongs to the newer stop, and
// the older one, once its operation ends, neither refreshes nor settles nor clears the marker.
TEST_F(ForegroundRun, ANewerStopTakesOverTheStoppingMarker) {
    Gate releaseFirst, releaseSecond;
    std::atomic<int> refreshedFirst{0}, refreshedSecond{0};
    int settledFirst = 0, settledSecond = 0;
    std::atomic<int> ended{0};
    std::atomic<int> started{0};
    const auto first = newIdentity();
    const auto second = newIdentity();
    // Builds an operation around a given gate. It ignores the stop token, so each gate has to be
    // opened before the test body returns.
    auto agent = [&ended, &started](Gate& release) {
        return [&ended, &started, &release] {
            ++started;
            release.wait();  // winds down slowly, whatever the stop says
            ++ended;
        };
    };

    run->begin(first, std::nullopt);
    run->start(first, Route::backgroundCapable(), agent(releaseFirst));
    run->beginDevelopment(first);
    executor->runUntil([&] { return started == 1; });
    EXPECT_TRUE(run->stop([&] { ++refreshedFirst; }, [&] { ++settledFirst; }));
    // The first stop has already freed the foreground, so a new response may begin while the first
    // worker is still busy.
    run->begin(second, std::nullopt);
    run->start(second, Route::backgroundCapable(), agent(releaseSecond));
    run->beginDevelopment(second);
    executor->runUntil([&] { return started == 2; });
    EXPECT_TRUE(run->stop([&] { ++refreshedSecond; }, [&] { ++settledSecond; }));
    EXPECT_EQ(run->stoppingDevelopmentConversationID(), second.conversationID);

    releaseFirst.open();
    executor->runUntil([&] { return ended == 1; });
    // Gives a settling of the first run the chance to happen, so the zero counts at the end mean
    // it was skipped and not just late.
    executor->runUntilIdle();
    EXPECT_EQ(run->stoppingDevelopmentConversationID(), second.conversationID);

    releaseSecond.open();
    executor->runUntil([&] { return settledSecond == 1; });
    EXPECT_FALSE(run->isStoppingDevelopment());
    EXPECT_EQ(refreshedSecond, 1);
    EXPECT_EQ(refreshedFirst, 0);
    EXPECT_EQ(settledFirst, 0);
}

TEST_F(ForegroundRun, SteeringRunsInOrderAndIsSkippedAfterComplete) {
    const auto identity = newIdentity();
    auto inbox = std::make_shared<test::CountingInbox>();
    auto steering = test::newSteering(inbox);
    // Put there so that complete has something to clear.
    steering->pendingMessageIDs.insert(Uuid::random());
    test::Record order;
    Gate holdFirst;
    run->begin(identity, std::nullopt);
    run->start(identity, Route::steerableDevelopment(steering), untilStopped());

    // Holds the queue at "1" while "2" and "3" are added, so the order comes from the queue and
    // not from how fast each one runs.
    run->enqueueSteering(identity.generationID, [&] {
        order.add("1");
        holdFirst.wait();
    });
    run->enqueueSteering(identity.generationID, [&] { order.add("2"); });
    run->enqueueSteering(identity.generationID, [&] { order.add("3"); });
    executor->runUntil([&] { return order.size() == 1; });
    holdFirst.open();
    executor->runUntil([&] { return order.size() == 3; });
    EXPECT_EQ(order.entries(), (std::vector<std::string>{"1", "2", "3"}));

    Gate holdFourth;
    run->enqueueSteering(identity.generationID, [&] {
        order.add("4");
        holdFourth.wait();
    });
    run->enqueueSteering(identity.generationID, [&] { order.add("5"); });
    run->enqueueSteering(identity.generationID, [&] { order.add("6"); });
    // "4" is now running with "5" and "6" behind it. Completing at this point must let the running
    // one finish and skip the two that have not begun.
    executor->runUntil([&] { return order.size() == 4; });
    run->complete(identity.generationID);
    // Checked without pumping: complete closes the inbox and clears the pending messages before it
    // returns.
    EXPECT_EQ(inbox->closes, 1);
    EXPECT_TRUE(steering->pendingMessageIDs.empty());
    holdFourth.open();
    // TearDown waits for every steering operation to end; none of the later two ran.
    shutDownAndWait();
    EXPECT_EQ(order.entries(), (std::vector<std::string>{"1", "2", "3", "4"}));
}

// Steering is kept per generation, so completing the foreground agent must not drop what is queued
// for the one in the background.
TEST_F(ForegroundRun, FinishingOneAgentRunLeavesAnotherRunsSteering) {
    auto backgroundInbox = std::make_shared<test::CountingInbox>();
    auto foregroundInbox = std::make_shared<test::CountingInbox>();
    const auto background = newIdentity();
    const auto foreground = newIdentity();
    run->begin(background, std::nullopt);
    run->start(background, Route::steerableDevelopment(test::newSteering(backgroundInbox)), untilStopped());
    run->beginDevelopment(background);
    ASSERT_TRUE(run->moveResponseToBackground());
    run->begin(foreground, std::nullopt);
    run->start(foreground, Route::steerableDevelopment(test::newSteering(foregroundInbox)), untilStopped());
    run->beginDevelopment(foreground);

    test::Record order;
    Gate hold;
    run->enqueueSteering(background.generationID, [&] {
        order.add("first");
        hold.wait();
    });
    // The entry at risk: it is queued but not begun when the other run completes.
    run->enqueueSteering(background.generationID, [&] { order.add("second"); });
    executor->runUntil([&] { return order.size() == 1; });

    run->complete(foreground.generationID);
    // Enqueued after the other run finished, so it runs in any case: it marks the end.
    run->enqueueSteering(background.generationID, [&] { order.add("third"); });
    hold.open();
    // Accepts the failing sequence "first", "third" as an end as well, so a skipped "second" shows
    // up in the comparison below and the loop does not wait forever for a third entry.
    executor->runUntil([&] { return order.size() == 3 || (order.size() == 2 && order.entries().back() == "third"); });
    EXPECT_EQ(order.entries(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(foregroundInbox->closes, 1);
    EXPECT_EQ(backgroundInbox->closes, 0);
}

// Sets up three generations in different states, one stopped and winding down, one in the
// background and one in the foreground, then shuts all of them down in one call.
TEST_F(ForegroundRun, ShutdownClearsEverythingAndHandsBackTheWork) {
    auto agentInbox = std::make_shared<test::CountingInbox>();
    auto backgroundInbox = std::make_shared<test::CountingInbox>();
    const auto stopped = newIdentity();
    const auto chat = newIdentity();
    const auto agent = newIdentity();
    Gate release;
    std::atomic<bool> started{false};

    run->begin(stopped, std::nullopt);
    run->start(stopped, Route::backgroundCapable(), [&release, &started] {
        started = true;
        release.wait();
    });
    run->beginDevelopment(stopped);
    executor->runUntil([&] { return started.load(); });
    // Both callbacks may be null; the run still counts as an agent run and stop returns true.
    ASSERT_TRUE(run->stop(nullptr, nullptr));
    run->begin(chat, std::nullopt);
    run->start(chat, Route::steerableDevelopment(test::newSteering(backgroundInbox)), untilStopped());
    ASSERT_TRUE(run->moveResponseToBackground());
    run->begin(agent, std::nullopt);
    run->start(agent, Route::steerableDevelopment(test::newSteering(agentInbox)), untilStopped());
    run->beginDevelopment(agent);

    const auto handles = run->shutdown();
    // The stopped generation left the foreground earlier but its worker still runs, so its handle
    // is handed back too, which makes 3 + 1 = 4.
    EXPECT_EQ(handles.size(), 4u) << "three generations and the settle";
    EXPECT_FALSE(run->isGenerating());
    EXPECT_TRUE(run->backgroundResponseIdentities().empty());
    EXPECT_EQ(agentInbox->closes, 1);
    EXPECT_EQ(backgroundInbox->closes, 1);
    EXPECT_TRUE(run->isStoppingDevelopment()) << "the settle goes on";
    // The first operation ignores its stop and only this gate lets it go, so it has to open before
    // the body returns.
    release.open();
    executor->runUntil([&] { return handles.back().isDone(); });
}

}  // namespace
}  // namespace tessal
