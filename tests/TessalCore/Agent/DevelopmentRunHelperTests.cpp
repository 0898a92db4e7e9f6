/*
 * Runs the agent against a scripted model to test delegation through parallel_tasks: order and
 * size of the findings, the limit on helpers, failures, refused tools and cancellation. A parent's
 * tool call names its helpers, taskArguments turns each name into the prompt "Study <name>", and
 * DelegatingProvider uses that text to tell a helper's model request from the parent's. The names
 * in a delegation must therefore match those registered with helper() before the run starts.
 * Results are read from the parent's next request, from the sub-agent events gathered in
 * SubagentLog and from the saved checkpoint.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/AgentTestSupport.h"

namespace tessal::test {
namespace {

using ::testing::HasSubstr;
using Provider = ScriptedDevelopmentProvider;

// The parent's requests follow the script; a helper's (its goal names it as
// "Study <name>") go to that helper's function, called as often as the helper asks.
class DelegatingProvider : public ScriptedDevelopmentProvider {
public:
    using HelperStep = std::function<DevelopmentStep(const TessalDevelopmentInferenceRequest& request, int round)>;

    void helper(const std::string& name, HelperStep step) {
        // Helpers ask for inference from their own threads, so both maps are touched only while
        // this mutex is held.
        std::lock_guard lock(helperMutex_);
        helpers_[name] = std::move(step);
    }
    // Returns a copy taken under the lock. A name that never asked yields an empty list, because
    // operator[] creates the entry.
    std::vector<TessalDevelopmentInferenceRequest> helperRequests(const std::string& name) {
        std::lock_guard lock(helperMutex_);
        return helperRequests_[name];
    }

    // Looks for a registered helper name in the request and runs that helper's step, else falls
    // back to the parent's script. The names are matched as plain substrings, so no registered
    // name may be the beginning of another: "Study a" would also be found in "Study alpha".
    DevelopmentStep developmentInference(const TessalDevelopmentInferenceRequest& request) override {
        HelperStep step;
        int round = 0;
        {
            std::lock_guard lock(helperMutex_);
            for (const auto& [name, function] : helpers_) {
                if (mentions(request, "Study " + name)) {
                    step = function;
                    helperRequests_[name].push_back(request);
                    // The request is stored before the size is taken, so a helper's first request
                    // is round 1, not 0.
                    round = static_cast<int>(helperRequests_[name].size());
                }
            }
        }
        // The copied step runs after the lock is released. A step may block until cancellation,
        // and holding the mutex here would keep the other helpers and the parent from getting an
        // answer.
        if (step) return step(request, round);
        // Helper requests have returned by now, so provider->requests() lists the parent's
        // requests alone and the tests can index it by script step.
        return ScriptedDevelopmentProvider::developmentInference(request);
    }

private:
    static bool mentions(const TessalDevelopmentInferenceRequest& request, const std::string& text) {
        for (const auto& message : request.messages) {
            // Only user messages count, so a helper's name quoted in an assistant or tool message
            // does not send the parent's request to that helper.
            if (message.role == "user" && message.content.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::mutex helperMutex_;
    std::map<std::string, HelperStep> helpers_;
    std::map<std::string, std::vector<TessalDevelopmentInferenceRequest>> helperRequests_;
};

// Sub-agent events as the application receives them, from the helpers' threads.
class SubagentLog {
public:
    // The returned function keeps a pointer to this log, so the log has to outlive the agent that
    // calls it. The fixture holds it as a member while the agents are locals of the tests.
    DevelopmentAgent::SubagentEventHandler handler() {
        return [this](const TessalSubagentEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        };
    }
    // "started" and "finished:<state>" per helper name, in the order each helper sent them.
    std::map<std::string, std::vector<std::string>> lifecycles() {
        std::lock_guard lock(mutex_);
        std::map<std::string, std::vector<std::string>> result;
        for (const auto& event : events_) {
            if (event.update.kind() == TessalSubagentUpdate::Kind::started)
                result[event.identity.name].push_back("started");
            // Updates that are neither a start nor a completion add nothing, so progress events
            // cannot disturb the exact lists the tests compare.
            if (const auto* completion = event.update.completion())
                result[event.identity.name].push_back("finished:" + std::string(toRaw(completion->state)));
        }
        return result;
    }

private:
    std::mutex mutex_;
    std::vector<TessalSubagentEvent> events_;
};

// For {"alpha"} this gives {"tasks":[{"name":"alpha","prompt":"Study alpha"}]}. Names are inserted
// without escaping, so they must not contain quotes or backslashes.
std::string taskArguments(const std::vector<std::string>& names) {
    std::string json = R"({"tasks":[)";
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (index > 0) json += ",";
        json += R"({"name":")" + names[index] + R"(","prompt":"Study )" + names[index] + R"("})";
    }
    return json + "]}";
}

// The id is the key by which toolReplyIn later finds the answer to this call in the parent's next
// request.
Provider::Step delegation(const std::vector<std::string>& names, std::string id) {
    return Provider::toolCalls({modelCall("parallel_tasks", taskArguments(names), std::move(id))});
}

// The text is captured by value because the step is called long after this function has returned,
// and again for each round the helper asks.
DelegatingProvider::HelperStep answersWith(std::string text) {
    return [text](const TessalDevelopmentInferenceRequest&, int) {
        return DevelopmentStep(DevelopmentMessage("assistant", text));
    };
}

class RunHelpers : public AgentRunTest {
protected:
    void SetUp() override {
        AgentRunTest::SetUp();
        delegating = std::make_shared<DelegatingProvider>();
        // Both pointers share one object: tests script the parent through provider and register
        // helpers through delegating. It has to be in place before a test calls makeAgent.
        provider = delegating;
    }
    // Counts the folders directly inside the task state directory; plain files and nested folders
    // are left out.
    std::size_t chatFolders() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(workspace->taskStateDirectoryURL()))
            count += entry.is_directory() ? 1 : 0;
        return count;
    }

    std::shared_ptr<DelegatingProvider> delegating;
    SubagentLog subagents;
};

// Each helper returns 6000 copies of its initial, 18000 characters together, while the whole reply
// may hold 4000. So each finding has to be shortened on its own for all three to appear.
TEST_F(RunHelpers, ThreeLongFindingsComeBackInTaskOrderWithinTheReplyBudget) {
    for (const std::string name : {"alpha", "beta", "gamma"})
        delegating->helper(name, answersWith(std::string(6000, name[0])));
    provider->script(
        {delegation({"alpha", "beta", "gamma"}, "d1"), delegation({"delta"}, "d2"), Provider::reply("Done.")});
    // The first argument is the handler for user questions, left empty because no test here asks
    // any.
    auto agent = makeAgent({}, subagents.handler());
    DevelopmentResult result = agent->run(parameters("Survey the code"));

    EXPECT_EQ(result.finalMessage, "Done.");
    const auto requests = provider->requests();
    // One request per script step: requests[1] carries the reply to d1 and requests[2] the reply
    // to d2.
    ASSERT_EQ(requests.size(), 3u);
    ASSERT_FALSE(requests[0].configuration.externalTools.empty());
    EXPECT_EQ(requests[0].configuration.externalTools.back().name, "parallel_tasks");
    const std::string reply = toolReplyIn(requests[1], "d1");
    EXPECT_LE(reply.size(), 4000u);
    EXPECT_THAT(reply, HasSubstr(R"("ok":true)"));
    // The closing brace ties this flag to the end of the reply: the output as a whole was not cut,
    // since its entries had already been shortened.
    EXPECT_THAT(reply, HasSubstr(R"("truncated":false})"));
    const std::string output = replyOutput(reply);
    const auto first = output.find(R"("task":1)"), second = output.find(R"("task":2)"),
               third = output.find(R"("task":3)");
    // Checking the third position is enough. npos is the largest value of its type, so a missing
    // first or second entry would fail one of the comparisons below.
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Counts the entries marked as cut, moving one character past each hit so that the search goes
    // on to the next.
    std::size_t cut = 0;
    for (auto at = output.find(R"("truncated":true)"); at != std::string::npos;
         at = output.find(R"("truncated":true)", at + 1))
        ++cut;
    EXPECT_EQ(cut, 3u);
    EXPECT_THAT(output, HasSubstr("aaaa"));
    // The run's three helpers are used up.
    EXPECT_THAT(toolReplyIn(requests[2], "d2"), HasSubstr("The three-subagent task budget is exhausted."));

    const auto lifecycles = subagents.lifecycles();
    // Three and not four: the refused "delta" never sends a started event.
    ASSERT_EQ(lifecycles.size(), 3u);
    for (const auto& [name, lifecycle] : lifecycles)
        EXPECT_EQ(lifecycle, (std::vector<std::string>{"started", "finished:completed"})) << name;
    bool noted = false;
    const auto decisions = checkpoint()->progress.context.decisions;
    for (const auto& decision : decisions) noted = noted || decision.starts_with("Read-only helper findings: ");
    EXPECT_TRUE(noted);
    bool reported = false;
    // The finished event must carry the same text the model received, not a separate rendering of
    // the findings.
    for (const auto& event : events.events())
        reported = reported || (event.kind == DevelopmentEvent::Kind::toolFinished &&
                                event.message == "Parallel research tasks finished" && event.content == reply);
    EXPECT_TRUE(reported);
    // Each helper kept its checkpoint in a chat folder of its own.
    EXPECT_EQ(chatFolders(), 4u);
}

// An exception in one helper's inference must not end the parent's run or lose the other helper's
// findings.
TEST_F(RunHelpers, AHelpersNetworkFailureIsItsOwnEntry) {
    delegating->helper("alpha", answersWith("Alpha findings."));
    delegating->helper("beta", [](const TessalDevelopmentInferenceRequest&, int) -> DevelopmentStep {
        throw HttpError(HttpError::Kind::connectionFailed, "The model server could not be reached.");
    });
    provider->script({delegation({"alpha", "beta"}, "d1"), Provider::reply("Done.")});
    auto agent = makeAgent({}, subagents.handler());
    agent->run(parameters("Survey the code"));

    const std::string output = replyOutput(toolReplyIn(provider->requests()[1], "d1"));
    EXPECT_THAT(output, HasSubstr(R"("task":1,"state":"completed","summary":"Alpha findings.")"));
    // The error's message takes the place of the findings, under the same task number the helper
    // had in the call.
    EXPECT_THAT(output, HasSubstr(R"("task":2,"state":"failed","summary":"The model server could not be reached.")"));
    EXPECT_EQ(subagents.lifecycles()["beta"], (std::vector<std::string>{"started", "finished:failed"}));
}

// Helpers used so far, then the size of the next delegation: admitted or refused.
struct BudgetCase {
    std::string label;
    std::vector<std::string> first;
    std::vector<std::string> second;
    // True when both delegations together stay within three helpers.
    bool secondRuns = false;
};

class RunHelperBudgets : public RunHelpers, public ::testing::WithParamInterface<BudgetCase> {};

// Two helpers and then one make three, so the second call runs; two and then two would make four,
// so it is refused.
TEST_P(RunHelperBudgets, ARunDelegatesAtMostThreeHelpers) {
    const BudgetCase& row = GetParam();
    // All four names are registered for each row; a step whose helper is not delegated to is
    // simply never called.
    for (const std::string name : {"a1", "a2", "b1", "b2"})
        delegating->helper(name, answersWith("Found " + name + "."));
    provider->script({delegation(row.first, "d1"), delegation(row.second, "d2"), Provider::reply("Done.")});
    auto agent = makeAgent({}, subagents.handler());
    agent->run(parameters("Survey the code"));

    const std::string reply = toolReplyIn(provider->requests()[2], "d2");
    if (row.secondRuns)
        EXPECT_THAT(replyOutput(reply), HasSubstr(R"("state":"completed")"));
    else
        EXPECT_THAT(reply, HasSubstr("The three-subagent task budget is exhausted."));
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, RunHelperBudgets,
                         ::testing::Values(BudgetCase{"TwoThenOne", {"a1", "a2"}, {"b1"}, true},
                                           BudgetCase{"TwoThenTwo", {"a1", "a2"}, {"b1", "b2"}, false}),
                         [](const auto& info) { return info.param.label; });

TEST_F(RunHelpers, AHelperCanNeitherDelegateNorWrite) {
    delegating->helper("alpha", [](const TessalDevelopmentInferenceRequest&, int round) {
        // The first round tries both forbidden tools in one batch. The second request brings both
        // replies back to the helper, which then ends with plain text.
        if (round == 1) {
            return DevelopmentStep(DevelopmentMessage(
                "assistant", "",
                std::vector<DevelopmentToolCall>{
                    modelCall("parallel_tasks", R"({"tasks":[{"name":"x","prompt":"Study x"}]})", "h1"),
                    modelCall("write_file", R"({"path":"notes.md","content":"x"})", "h2")}));
        }
        return DevelopmentStep(DevelopmentMessage("assistant", "Nothing changed."));
    });
    provider->script({delegation({"alpha"}, "d1"), Provider::reply("Done.")});
    auto agent = makeAgent({}, subagents.handler());
    agent->run(parameters("Survey the code"));

    const auto helperRequests = delegating->helperRequests("alpha");
    // Exactly two requests show that the refusals came back as tool replies and the helper could
    // go on to finish.
    ASSERT_EQ(helperRequests.size(), 2u);
    EXPECT_THAT(toolReplyIn(helperRequests[1], "h1"), HasSubstr("Subagents cannot delegate further work."));
    EXPECT_THAT(toolReplyIn(helperRequests[1], "h2"), HasSubstr(R"("ok":false)"));
    EXPECT_FALSE(exists("notes.md"));
    EXPECT_THAT(toolReplyIn(provider->requests()[1], "d1"), HasSubstr("Nothing changed."));
    // A helper is offered no delegation.
    for (const auto& tool : helperRequests[0].configuration.externalTools) EXPECT_NE(tool.name, "parallel_tasks");
}

TEST_F(RunHelpers, CancellingTheParentStopsEveryHelperOnce) {
    // The steps below use these gates by reference. They are declared before the agent and the
    // worker, so they are destroyed after both.
    Gate started[2];
    delegating->helper("alpha", [&](const TessalDevelopmentInferenceRequest&, int) -> DevelopmentStep {
        blockUntilCancelled(started[0]);
        throw CancellationError();
    });
    delegating->helper("beta", [&](const TessalDevelopmentInferenceRequest&, int) -> DevelopmentStep {
        blockUntilCancelled(started[1]);
        throw CancellationError();
    });
    // No closing reply is scripted, because the cancelled run must not reach another inference.
    provider->script({delegation({"alpha", "beta"}, "d1")});
    auto agent = makeAgent({}, subagents.handler());
    // Carries the outcome out of the worker thread: true only when run() ended with a
    // CancellationError.
    std::promise<bool> cancelled;
    Task worker([&] {
        try {
            agent->run(parameters("Survey the code"));
            cancelled.set_value(false);
        } catch (const CancellationError&) {
            cancelled.set_value(true);
        }
    });
    // Both helpers must be inside their inference before the cancel; otherwise one might be
    // stopped before it had started, and its lifecycle would differ.
    started[0].wait();
    started[1].wait();
    worker.cancel();
    EXPECT_TRUE(cancelled.get_future().get());
    worker.join();

    // Read after the join. Comparing the complete list also shows that each helper finished once,
    // since a second "finished:stopped" would make it longer.
    const auto lifecycles = subagents.lifecycles();
    for (const std::string name : {"alpha", "beta"})
        EXPECT_EQ(lifecycles.at(name), (std::vector<std::string>{"started", "finished:stopped"})) << name;
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
}

}  // namespace
}  // namespace tessal::test
