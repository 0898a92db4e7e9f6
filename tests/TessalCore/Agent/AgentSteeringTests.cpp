// Steering messages the user sends while a development run works: when they join the
// task, how they are acknowledged, and how they keep a run going across work cycles.

#include <gtest/gtest.h>

#include <algorithm>

#include "TessalCore/Agent/AgentTestSupport.h"

namespace tessal::test {
namespace {

// Matched only against the start of system messages. If this wording drifts from the run's note,
// the checks that expect no note still pass; only the check on request 13 fails.
constexpr const char* kWorkCycleNotePrefix = "This work cycle has ended; the SAME user task remains active.";

class AgentSteering : public AgentRunTest {
protected:
    DevelopmentRunParameters steeredParameters(const std::string& goal, AgentEffort effort = AgentEffort::balanced) {
        auto run = parameters(goal, effort);
        // The fixture and the run share one inbox, so a scripted step can append while the run is
        // in progress.
        run.steeringInbox = inbox;
        run.onSteeringApplied = [this](const TessalSteeringMessage& message) {
            acknowledged.push_back(message.content);
        };
        return run;
    }
    // A step that sends `content` as steering while the model thinks, then replies `reply`.
    ScriptedDevelopmentProvider::Step steeringDuringInference(std::string content, std::string reply) {
        // The strings are captured by value because the provider calls the step later, after this
        // helper has returned.
        return [this, content, reply](const TessalDevelopmentInferenceRequest&) {
            // By now the round's request is already built, so the message can reach the model in
            // the next request at the earliest. The append must return true, meaning the inbox
            // still accepts messages during inference.
            EXPECT_TRUE(inbox->append(TessalSteeringMessage(Uuid::random(), content)));
            return DevelopmentStep(DevelopmentMessage("assistant", reply));
        };
    }
    std::vector<std::string> steeringEvents() const {
        std::vector<std::string> contents;
        for (const auto& event : events.events()) {
            // An event without content is kept as "", so it shows up as a mismatch instead of
            // vanishing from the list.
            if (event.message == "Applying your update") contents.push_back(event.content.value_or(""));
        }
        return contents;
    }

    std::shared_ptr<TessalSteeringInbox> inbox = std::make_shared<TessalSteeringInbox>();
    std::vector<std::string> acknowledged;
};

TEST_F(AgentSteering, MessagesAtOneRoundStartAreAcknowledgedInArrivalOrder) {
    // Both messages are queued before the run starts, so the first round finds them together.
    inbox->append(TessalSteeringMessage(Uuid::random(), "Use tabs"));
    inbox->append(TessalSteeringMessage(Uuid::random(), "Keep the old name"));
    provider->script({ScriptedDevelopmentProvider::reply("Done.")});

    auto agent = makeAgent();
    DevelopmentResult result = agent->run(steeredParameters("Fix the parser"));

    EXPECT_EQ(result.finalMessage, "Done.");
    EXPECT_EQ(acknowledged, (std::vector<std::string>{"Use tabs", "Keep the old name"}));
    EXPECT_EQ(steeringEvents(), acknowledged);
    // Both acknowledgements come before the round's step event.
    auto lines = events.lines();
    EXPECT_EQ(lines[1], "status: Applying your update | Use tabs");
    EXPECT_EQ(lines[2], "status: Applying your update | Keep the old name");
    EXPECT_EQ(lines[3], "status: Considering the next step | Step 1 of 20");
    // The two messages travel as the newest user messages of the first request.
    auto request = provider->requests().at(0);
    // Stops the test here on a shorter list, since the unsigned size() - 2 would wrap around.
    ASSERT_GE(request.messages.size(), 2u);
    EXPECT_EQ(request.messages[request.messages.size() - 2], DevelopmentMessage("user", "Use tabs"));
    EXPECT_EQ(request.messages.back(), DevelopmentMessage("user", "Keep the old name"));
    // The saved checkpoint must hold the same guidance in the same order, not just the request.
    EXPECT_EQ(checkpoint()->progress.context.guidance, acknowledged);
}

TEST_F(AgentSteering, LateSteeringBeatsTheFinish) {
    // The first reply has no tool calls and would end the run, but steering arrived during that
    // same inference. A run that ignored it would return "Done." after one step and leave the
    // second reply unused.
    provider->script({steeringDuringInference("Also update the docs", "Done."),
                      ScriptedDevelopmentProvider::reply("Docs updated too.")});

    auto agent = makeAgent();
    DevelopmentResult result = agent->run(steeredParameters("Fix the parser"));

    EXPECT_EQ(result.finalMessage, "Docs updated too.");
    EXPECT_EQ(result.steps, 2);
    EXPECT_EQ(acknowledged, std::vector<std::string>{"Also update the docs"});
    // The withdrawn answer and the steering lead the next request.
    auto second = provider->requests().at(1);
    ASSERT_GE(second.messages.size(), 2u);
    EXPECT_EQ(second.messages[second.messages.size() - 2], DevelopmentMessage("assistant", "Done."));
    EXPECT_EQ(second.messages.back(), DevelopmentMessage("user", "Also update the docs"));
    // Once the run has finished, the inbox refuses messages, so a sender learns that this one was
    // not taken.
    EXPECT_FALSE(inbox->append(TessalSteeringMessage(Uuid::random(), "Too late")));
}

TEST_F(AgentSteering, SteeringEveryRoundContinuesTheWorkCycle) {
    std::vector<ScriptedDevelopmentProvider::Step> steps;
    // Twelve rounds fill one quick work cycle. Each reply could finish the run, but the note sent
    // with it forces another round; note 12 arrives in the cycle's last step, so its round has to
    // open a second cycle.
    for (int round = 1; round <= 12; ++round)
        steps.push_back(steeringDuringInference("Note " + std::to_string(round), "Working on it."));
    steps.push_back(ScriptedDevelopmentProvider::reply("Done."));
    provider->script(steps);

    auto agent = makeAgent();
    DevelopmentResult result = agent->run(steeredParameters("Fix the parser", AgentEffort::quick));

    EXPECT_EQ(result.finalMessage, "Done.");
    // The result counts steps across cycles, 12 + 1 = 13, while the step number in the events
    // restarts at 1.
    EXPECT_EQ(result.steps, 13);
    EXPECT_EQ(acknowledged.size(), 12u);

    auto lines = events.lines();
    auto continuing = std::ranges::find(lines,
                                        "status: Continuing unfinished work | Progress saved. Continuing the "
                                        "same task with its existing permissions and check allowance.");
    ASSERT_NE(continuing, lines.end());
    // The reverse iterator starts at the line just before the continuation event and walks back,
    // so it finds the nearest earlier step line.
    auto lastStepBefore =
        std::find_if(std::make_reverse_iterator(continuing), lines.rend(),
                     [](const std::string& line) { return line.find("| Step ") != std::string::npos; });
    ASSERT_NE(lastStepBefore, lines.rend());
    EXPECT_EQ(*lastStepBefore, "status: Considering the next step | Step 12 of 12");
    auto firstStepAfter = std::find_if(
        continuing, lines.end(), [](const std::string& line) { return line.find("| Step ") != std::string::npos; });
    ASSERT_NE(firstStepAfter, lines.end());
    EXPECT_EQ(*firstStepAfter, "status: Considering the next step | Step 1 of 12");

    auto requests = provider->requests();
    ASSERT_EQ(requests.size(), 13u);
    auto carriesNote = [](const TessalDevelopmentInferenceRequest& request) {
        return std::ranges::any_of(request.messages, [](const DevelopmentMessage& message) {
            return message.role == "system" && message.content.starts_with(kWorkCycleNotePrefix);
        });
    };
    // Indexes 0 to 11 are the first cycle's requests; index 12 is the first request of the second
    // cycle.
    for (std::size_t index = 0; index < 12; ++index) EXPECT_FALSE(carriesNote(requests[index])) << index;
    EXPECT_TRUE(carriesNote(requests[12]));
}

TEST_F(AgentSteering, ARunWithoutInboxNeverAcknowledges) {
    provider->script({ScriptedDevelopmentProvider::reply("Done.")});
    auto agent = makeAgent();
    // Uses parameters() directly, so the callback is set but no inbox is attached.
    auto run = parameters("Fix the parser");
    run.onSteeringApplied = [this](const TessalSteeringMessage& message) { acknowledged.push_back(message.content); };
    EXPECT_TRUE(agent->run(run).isComplete);
    EXPECT_TRUE(acknowledged.empty());
}

}  // namespace
}  // namespace tessal::test
