// Runs that are cancelled at their waits, configuration while a run works, and a failure
// record that cannot reach the disk.

#include <gtest/gtest.h>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalCore/Agent/AgentTestSupport.h"

namespace tessal::test {
namespace {

// Cancels an agent run at the points where it waits and then reads back what the run left behind:
// the exception, the idle flag, the saved checkpoint and the events. The blocking tests run the
// agent on a worker task and use a gate to learn that it has reached its wait, so the cancel can't
// arrive too early. The set-up test needs no worker, because a hook raises the stop on the agent's
// own thread. The last two tests make the provider fail and check what is recorded when saving is
// impossible and when the detail holds a NUL.
class AgentCancellation : public AgentRunTest {
protected:
    // Runs the agent on a worker task until `reached` is raised, cancels it, and answers
    // what the run threw.
    std::exception_ptr cancelAt(DevelopmentAgent& agent, const DevelopmentRunParameters& run, Gate& reached,
                                const std::function<void()>& whileBlocked = {}) {
        // Written by the worker and read by the test thread only after the join, so it needs no
        // lock. It stays null when the run returns normally.
        std::exception_ptr thrown;
        Task worker([&] {
            try {
                agent.run(run);
            } catch (...) {
                thrown = std::current_exception();
            }
        });
        reached.wait();
        // Runs on the test thread while the worker is still parked at its wait, which is the one
        // moment when calls against a busy agent can be checked without a race.
        if (whileBlocked) whileBlocked();
        worker.cancel();
        worker.join();
        return thrown;
    }
};

// The scripted step holds the run inside its first provider request. The checks in the callback
// therefore meet an agent that is certainly busy, and the checks after the join meet one that has
// been released.
TEST_F(AgentCancellation, WhileTheProviderBlocksMidRound) {
    Gate reached;
    provider->script({[&](const TessalDevelopmentInferenceRequest&) -> DevelopmentStep {
        blockUntilCancelled(reached);
        throw CancellationError();
    }});
    auto agent = makeAgent();

    std::exception_ptr thrown = cancelAt(*agent, parameters("Fix the parser"), reached, [&] {
        EXPECT_TRUE(agent->isRunning());
        // Neither a configuration change nor a second run gets in while the first waits.
        auto configure = agentFailureOf([&] { agent->configureSession(session); });
        ASSERT_TRUE(configure);
        EXPECT_EQ(configure->first, DevelopmentAgentError::Kind::alreadyRunning);
        EXPECT_TRUE(agentFailureOf([&] { agent->configureCommandApproval(TessalProjectApprovalMode::fullAccess); }));
        auto second = agentFailureOf([&] { agent->run(parameters("Another task")); });
        ASSERT_TRUE(second);
        EXPECT_EQ(second->first, DevelopmentAgentError::Kind::alreadyRunning);
    });

    EXPECT_TRUE(isCancellation(thrown));
    EXPECT_FALSE(agent->isRunning());
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::stopped);

    // The agent takes the next run, which continues the stopped task of the same goal.
    provider->script({ScriptedDevelopmentProvider::reply("Done.")});
    // The goal has to be the same text as before: this is what ties the new run to the stopped
    // task, whose status then moves from stopped to completed.
    EXPECT_TRUE(agent->run(parameters("Fix the parser")).isComplete);
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::completed);
}

TEST_F(AgentCancellation, WhileASteeringAcknowledgementRuns) {
    Gate reached;
    auto inbox = std::make_shared<TessalSteeringInbox>();
    inbox->append(TessalSteeringMessage(Uuid::random(), "Use tabs"));
    auto run = parameters("Fix the parser");
    run.steeringInbox = inbox;
    // The wait sits in the caller's own callback, not in the provider, so the cancel lands between
    // saving the guidance and announcing it.
    run.onSteeringApplied = [&](const TessalSteeringMessage&) { blockUntilCancelled(reached); };
    auto agent = makeAgent();

    std::exception_ptr thrown = cancelAt(*agent, run, reached);

    EXPECT_TRUE(isCancellation(thrown));
    EXPECT_FALSE(agent->isRunning());
    // Steering that is already in the inbox is applied before the first inference request, so a
    // cancel here leaves the provider unasked.
    EXPECT_TRUE(provider->requests().empty());
    auto saved = checkpoint();
    EXPECT_EQ(saved->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
    // Recorded before it was acknowledged; announced only after.
    EXPECT_EQ(saved->progress.context.guidance, std::vector<std::string>{"Use tabs"});
    for (const auto& event : events.events()) EXPECT_NE(event.message, "Applying your update");
}

TEST_F(AgentCancellation, AtTheSetUpCheckAfterTheModelChoice) {
    std::stop_source stop;
    // The stop is raised while the model is being chosen. Nothing waits on it there, so only a
    // later check of the token can end the run.
    provider->onDevelopmentModel = [&] { stop.request_stop(); };
    auto agent = makeAgent();

    bool cancelled = false;
    task::withStopToken(stop.get_token(), [&] {
        try {
            agent->run(parameters("Fix the parser"));
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });

    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(agent->isRunning());
    EXPECT_TRUE(provider->requests().empty());
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
}

TEST_F(AgentCancellation, AFailureRecordThatCannotBeWrittenIsReportedOnce) {
    // File modes stop nothing for root, so a regular file takes the checkpoint folder's place.
    provider->script({[this](const TessalDevelopmentInferenceRequest&) -> DevelopmentStep {
        // With a regular file at the folder's path, the folder can't be created again and the save
        // of the failure must fail. The step does this in mid-run, after the task has opened its
        // checkpoint normally.
        std::filesystem::remove_all(chatStore().directoryURL());
        writeFile(chatStore().directoryURL(), "not a folder");
        throw ModelProviderError::connectionFailed();
    }});
    auto agent = makeAgent();

    std::string thrown;
    try {
        agent->run(parameters("Fix the parser"));
    } catch (const ModelProviderError& error) {
        thrown = error.message();
    }

    // The provider's error reaches the caller unchanged. The failed save is reported as an event
    // and does not replace it.
    EXPECT_EQ(thrown, ModelProviderError::connectionFailed().message());
    EXPECT_FALSE(agent->isRunning());
    std::vector<DevelopmentEvent> unsaved;
    for (const auto& event : events.events()) {
        if (event.message == DevelopmentEvent::taskCheckpointUnavailableMessage) unsaved.push_back(event);
    }
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_EQ(unsaved[0].kind, DevelopmentEvent::Kind::status);
    ASSERT_TRUE(unsaved[0].content);
    EXPECT_TRUE(
        unsaved[0].content->starts_with("Completed actions must not be repeated. Task progress could not be saved: "));
    EXPECT_FALSE(unsaved[0].tool || unsaved[0].path || unsaved[0].command || unsaved[0].failure);
}

TEST_F(AgentCancellation, AFailureDetailLosesNulCharacters) {
    // The explicit length matters: three letters, the NUL and five letters make 9. Built from the
    // literal alone, the string would end at the NUL and hold just "bad".
    const auto failure = ModelProviderError::invalidResponse(std::string("bad\0reply", 9));
    provider->script({ScriptedDevelopmentProvider::failure(failure)});
    auto agent = makeAgent();
    EXPECT_THROW(agent->run(parameters("Fix the parser")), ModelProviderError);

    std::string expected = failure.message();
    std::erase(expected, '\0');
    auto saved = checkpoint();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->lifecycle.status, TessalDevelopmentTaskStatus::failed);
    EXPECT_EQ(saved->lifecycle.detail, expected);
}

}  // namespace
}  // namespace tessal::test
