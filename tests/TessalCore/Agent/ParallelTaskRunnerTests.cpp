/*
 * Runs three helpers at once through `TessalParallelTaskRunner`, with lambdas in place of real
 * sub-agents, and checks the reply, the events and what cancelling does. `SubagentEventLog`
 * collects events from the helpers and lets a test wait for them; `FinishOrder` holds helpers back
 * until they are released. Waiting on these two, and not on elapsed time, fixes the order of
 * steps. The last three tests call the static `response` on ready-made results to check its JSON
 * and how it shortens summaries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Agent/TessalParallelTaskRunner.h"

namespace tessal {
namespace {

// Every sub-agent event, in arrival order, as "name:started", "name:activity:<message>"
// or "name:finished:<state>:<summary>".
class SubagentEventLog {
public:
    // The returned function keeps a pointer to this log, so the log has to outlive the runner. The
    // tests declare it first for that reason.
    std::function<void(const TessalSubagentEvent&)> handler() {
        return [this](const TessalSubagentEvent& event) {
            std::string line = event.identity.name + ":";
            if (event.update.kind() == TessalSubagentUpdate::Kind::started) line += "started";
            // `event()` and `completion()` give null when the update is of another kind, so a line
            // gets the text of its own kind alone.
            if (const DevelopmentEvent* activity = event.update.event()) line += "activity:" + activity->message;
            if (const TessalSubagentCompletion* completion = event.update.completion()) {
                line += "finished:" + std::string(toRaw(completion->state)) + ":" + completion->summary;
            }
            // The line is built before the lock is taken, which keeps the locked part down to the
            // append and the wake-up.
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
            changed_.notify_all();
        };
    }

    // Blocks until enough lines contain the text. Events that came earlier count too, so a call
    // made late returns at once. The text may stand anywhere in a line: `:activity:Working` counts
    // the lines of all helpers together.
    void waitForCount(const std::string& prefix, std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return countLocked(prefix) >= count; });
    }

    // Returns a copy made under the lock, so a caller can walk through it while helpers go on
    // adding lines.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    // The lines of one helper, in order.
    std::vector<std::string> of(const std::string& name) {
        std::vector<std::string> result;
        // `lines()` locks the mutex itself, so it must not be held here. Matching with the colon
        // keeps `one` from also taking lines of a name that merely begins with it.
        for (const auto& line : lines()) {
            if (line.rfind(name + ":", 0) == 0) result.push_back(line.substr(name.size() + 1));
        }
        return result;
    }

private:
    // The caller must hold `mutex_`. The wait in `waitForCount` does, since its condition is
    // checked with the lock held.
    std::size_t countLocked(const std::string& prefix) const {
        std::size_t count = 0;
        // The comparison adds 1 or 0, so a line counts once however often it contains the text.
        for (const auto& line : lines_) count += line.find(prefix) != std::string::npos;
        return count;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Lets helpers finish one at a time, in the order the test releases them.
class FinishOrder {
public:
    void release(const std::string& name) {
        std::lock_guard lock(mutex_);
        // Names stay in the list, so a release that comes before the helper waits is not lost.
        released_.push_back(name);
        changed_.notify_all();
    }

    // This checks just whether the name has been released, not its place in the list. One finish
    // after another comes from the test, which waits for a finish before the next release.
    void waitForTurn(const std::string& name) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return std::find(released_.begin(), released_.end(), name) != released_.end(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> released_;
};

// The order here is the order expected in replies, whichever helper ends first. The names also
// serve as keys into the event log.
const std::vector<TessalParallelTask> threeTasks = {
    {"one", "Where is the parser?"}, {"two", "Which tests cover it?"}, {"three", "What calls it?"}};

// The tasks' entries of a runner reply, as the model reads them.
Json entriesOf(const std::string& reply) {
    // The reply is JSON within JSON: `output` is a string that itself holds the array, hence the
    // second parse.
    const Json wrapper = json::parse(reply);
    EXPECT_EQ(wrapper["ok"], true);
    // The outer flag stays false even where summaries were cut, because those cuts are marked in
    // the entries.
    EXPECT_EQ(wrapper["truncated"], false);
    return json::parse(wrapper["output"].get<std::string>());
}

TEST(ParallelTaskRunner, HelpersFinishingThreeOneTwoAnswerInTaskOrder) {
    SubagentEventLog events;
    FinishOrder order;
    std::vector<TessalParallelTaskContext> contexts;
    std::mutex contextsMutex;
    TessalParallelTaskRunner runner(
        [&](const TessalSubagentIdentity& identity, const TessalParallelTaskContext& context,
            const std::function<void(const DevelopmentEvent&)>& onActivity) {
            {
                // The inner block gives the lock back before `waitForTurn`. Held during that wait,
                // it could keep the helper that is due next from ever reaching its own turn.
                std::lock_guard lock(contextsMutex);
                contexts.push_back(context);
            }
            onActivity(DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, "Reading src/" + identity.name));
            order.waitForTurn(identity.name);
            return "Found by " + identity.name + " for: " + identity.prompt;
        },
        events.handler(), DevelopmentToolReply::toolResponse);
    const TessalParallelTaskContext context("qwen3-coder", AgentEffort::deep,
                                            "Coordinating task (reference only):\nFix");

    std::string reply;
    // `run` returns when all helpers have ended, so it needs its own thread while this one
    // releases them. `reply` is read after the join.
    std::thread parent([&] { reply = runner.run(threeTasks, context, 4000); });
    for (const std::string name : {"three", "one", "two"}) {
        order.release(name);
        // Waiting for the finish event matters: with two helpers released at once, either could
        // finish first and the order checked below would be chance.
        events.waitForCount(name + ":finished", 1);
    }
    parent.join();

    const Json entries = entriesOf(reply);
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        // Tasks are numbered from 1 in the reply.
        EXPECT_EQ(entries[index]["task"], index + 1);
        EXPECT_EQ(entries[index]["state"], "completed");
        EXPECT_EQ(entries[index]["summary"],
                  "Found by " + threeTasks[index].name + " for: " + threeTasks[index].prompt);
        EXPECT_EQ(entries[index]["truncated"], false);
    }
    for (const auto& task : threeTasks) {
        // Lines are compared per helper, since those of different helpers may mix in any order.
        EXPECT_EQ(events.of(task.name),
                  (std::vector<std::string>{"started", "activity:Reading src/" + task.name,
                                            "finished:completed:Found by " + task.name + " for: " + task.prompt}));
    }
    std::vector<std::string> finishes;
    for (const auto& line : events.lines()) {
        if (line.find(":finished:") != std::string::npos) finishes.push_back(line.substr(0, line.find(':')));
    }
    // Events follow the order of finishing, while the entries above follow the order of the tasks.
    EXPECT_EQ(finishes, (std::vector<std::string>{"three", "one", "two"}));
    ASSERT_EQ(contexts.size(), 3u);
    for (const auto& given : contexts) EXPECT_EQ(given, context);
}

TEST(ParallelTaskRunner, AFailedHelperIsReportedBesideTheOthers) {
    SubagentEventLog events;
    const std::string longFailure(1200, 'e');
    const HttpError network(HttpError::Kind::connectionFailed, "Could not connect to 127.0.0.1:11434");
    // The expected text is taken from the error itself, so the test does not depend on how
    // `HttpError` words it.
    const std::string networkDescription = network.what();
    TessalParallelTaskRunner runner(
        [&](const TessalSubagentIdentity& identity, const TessalParallelTaskContext&,
            const std::function<void(const DevelopmentEvent&)>&) -> std::string {
            // No path returns a value, so the lambda has to name its return type; it would
            // otherwise be deduced as void and not fit the runner.
            if (identity.name == "one") throw network;
            if (identity.name == "two") throw std::runtime_error(longFailure);
            // A transfer cut by cancellation is a stop, not a failure.
            throw HttpError(HttpError::Kind::cancelled, "stopped");
        },
        events.handler(), DevelopmentToolReply::toolResponse);

    // Even with no helper succeeding, `run` returns a reply with `ok` true and puts the outcome
    // into the entries.
    const Json entries = entriesOf(runner.run(threeTasks, {}, 4000));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["state"], "failed");
    EXPECT_EQ(entries[0]["summary"], networkDescription);
    EXPECT_EQ(entries[1]["state"], "failed");
    // A failure text is cut to 1000 bytes: of the 1200 letters, the first 1000 remain.
    EXPECT_EQ(entries[1]["summary"], std::string(1000, 'e'));
    EXPECT_EQ(entries[2]["state"], "stopped");
    EXPECT_EQ(entries[2]["summary"], "Stopped with the parent task.");
    EXPECT_EQ(events.of("one"), (std::vector<std::string>{"started", "finished:failed:" + networkDescription}));
}

TEST(ParallelTaskRunner, CancellingTheParentStopsEveryHelperThenThrows) {
    SubagentEventLog events;
    TessalParallelTaskRunner runner(
        [&](const TessalSubagentIdentity& identity, const TessalParallelTaskContext&,
            const std::function<void(const DevelopmentEvent&)>& onActivity) -> std::string {
            onActivity(DevelopmentEvent(DevelopmentEvent::Kind::status, "Working"));
            if (identity.name == "one") {
                // A helper that notices the stop and still returns its text.
                std::mutex mutex;
                // The `_any` variant is used because it can wait with a stop token, which
                // `std::condition_variable` cannot.
                std::condition_variable_any never;
                std::unique_lock lock(mutex);
                // The condition is never true, so nothing but the stop request ends this wait.
                never.wait(lock, task::currentStopToken(), [] { return false; });
                return "partial findings";
            }
            // Cancellation must cut this sleep short, or `run` could not return in any useful
            // time.
            task::sleepFor(std::chrono::hours(24));
            return "never";
        },
        events.handler(), DevelopmentToolReply::toolResponse);

    std::exception_ptr thrown;
    Task parent([&] {
        try {
            runner.run(threeTasks, {}, 4000);
        } catch (...) {
            // The exception is kept here and examined on the test's own thread after the join.
            thrown = std::current_exception();
        }
    });
    // All three helpers must be at work before the cancel. One stopped earlier might lack its
    // activity line, and the exact comparison below would fail.
    events.waitForCount(":activity:Working", 3);
    parent.cancel();
    parent.join();

    // Rethrowing a null `exception_ptr` is undefined, so the test stops here if nothing was
    // caught.
    ASSERT_TRUE(thrown);
    EXPECT_THROW(std::rethrow_exception(thrown), CancellationError);
    for (const auto& task : threeTasks) {
        // This holds for `one` too: the text it returned after the stop is dropped in favour of
        // the fixed sentence.
        EXPECT_EQ(events.of(task.name), (std::vector<std::string>{"started", "activity:Working",
                                                                  "finished:stopped:Stopped with the parent task."}));
    }
}

TEST(ParallelTaskRunner, AnAlreadyCancelledParentStartsNoHelperRun) {
    SubagentEventLog events;
    // Atomic because helpers may run on several threads.
    std::atomic<int> runs = 0;
    TessalParallelTaskRunner runner(
        [&](const TessalSubagentIdentity&, const TessalParallelTaskContext&,
            const std::function<void(const DevelopmentEvent&)>&) {
            ++runs;
            return std::string("never");
        },
        events.handler(), DevelopmentToolReply::toolResponse);
    std::stop_source parent;
    parent.request_stop();
    // `run` takes its stop token from the surrounding task, so the token stopped above is
    // installed around the call.
    EXPECT_THROW(task::withStopToken(parent.get_token(), [&] { runner.run(threeTasks, {}, 4000); }), CancellationError);
    EXPECT_EQ(runs, 0);
    for (const auto& task : threeTasks) {
        // Observers still get a start and a finish for each helper, although the helper function
        // was not called.
        EXPECT_EQ(events.of(task.name),
                  (std::vector<std::string>{"started", "finished:stopped:Stopped with the parent task."}));
    }
}

std::vector<TessalParallelTaskResult> resultsWithSummaries(const std::vector<std::string>& summaries) {
    std::vector<TessalParallelTaskResult> results;
    for (const auto& summary : summaries) {
        // Identities differ just by their random id. That is enough, since the reply contains a
        // task's number, state and summary but not its name or prompt.
        results.emplace_back(TessalSubagentIdentity(Uuid::random(), "t", "p", "m"),
                             TessalSubagentCompletion(ResponseActivity::State::completed, summary));
    }
    return results;
}

TEST(ParallelTaskRunnerResponse, ShortSummariesAreWrittenWhole) {
    auto results = resultsWithSummaries({"See a/b.", "Nothing found."});
    results[1].completion.state = ResponseActivity::State::failed;
    // The array is written out by hand to fix the order of its keys and the `\/` escape, which
    // parsing would hide.
    EXPECT_EQ(TessalParallelTaskRunner::response(results, 4000, DevelopmentToolReply::toolResponse),
              DevelopmentToolReply::toolResponse(
                  true,
                  "[{\"task\":1,\"state\":\"completed\",\"summary\":\"See a\\/b.\",\"truncated\":false},"
                  "{\"task\":2,\"state\":\"failed\",\"summary\":\"Nothing found.\",\"truncated\":false}]",
                  4000));
}

TEST(ParallelTaskRunnerResponse, ThreeFullSummariesShrinkUntilTheReplyFits) {
    // All summaries share one allowance, which shrinks until the whole reply fits. At 1423 bytes
    // the three texts alone take 4269, over the limit of 4000; at 1067 they take 3201, which
    // leaves room for the JSON around them.
    const auto results = resultsWithSummaries({std::string(6000, 'a'), std::string(6000, 'b'), std::string(6000, 'c')});
    const std::string reply = TessalParallelTaskRunner::response(results, 4000, DevelopmentToolReply::toolResponse);
    EXPECT_LE(reply.size(), 4000u);
    const Json entries = entriesOf(reply);
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(entries[index]["truncated"], true);
        // 6000, 4500, 3375, 2531, 1898, 1423 do not fit three times; 1067 does.
        EXPECT_EQ(entries[index]["summary"], std::string(1067, static_cast<char>('a' + index)));
    }
}

TEST(ParallelTaskRunnerResponse, TheAllowanceShrinksToZeroThenTheBudgetIsExceeded) {
    const auto results = resultsWithSummaries({std::string(6000, 'x')});
    std::vector<std::size_t> allowances;
    // This builder always reports `truncated` as true. Its reply is far shorter than 4000 bytes,
    // so it is the flag, and not the size, that makes `response` try a smaller allowance.
    const TessalToolReplyBuilder neverFits = [&](bool ok, const std::string& output, long long maximumBytes) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(maximumBytes, 4000);
        // The summary has 6000 letters, so the length that arrives here is the allowance of this
        // attempt.
        allowances.push_back(json::parse(output)[0]["summary"].get<std::string>().size());
        return std::string(R"({"ok":true,"output":"","truncated":true})");
    };
    try {
        TessalParallelTaskRunner::response(results, 4000, neverFits);
        ADD_FAILURE() << "an unfitting reply was returned";
    } catch (const DevelopmentAgentError& error) {
        EXPECT_EQ(error.kind(), DevelopmentAgentError::Kind::contextBudget);
    }
    // Each step keeps three quarters, rounded down, as in 3375 to 2531. The end is different: 4 is
    // followed by 0, not 3, so an empty summary is tried once before the error.
    EXPECT_EQ(allowances,
              (std::vector<std::size_t>{6000, 4500, 3375, 2531, 1898, 1423, 1067, 800, 600, 450, 337, 252, 189,
                                        141,  105,  78,   58,   43,   32,   24,   18,  13,  9,   6,   4,   0}));
}

}  // namespace
}  // namespace tessal
