// Whole development runs whose tool calls work on a real project: repeated calls that
// stop making progress, the findings summary of the pause, and work cycles that go on
// up to the overall safety limit.

#include <gtest/gtest.h>

#include <algorithm>

#include "ModelDomain/Chat/ChatMessage.h"
#include "TessalCore/Agent/AgentTestSupport.h"

namespace tessal::test {
namespace {

// Scripts tool calls against a real project to see when a run gives up and when it may go on.
// Reading the same file again and again leads to two reconsiderations and then a pause, for which
// the agent asks the provider's plain chat for a summary of its findings. Writing a new file in
// every round counts as progress and continues over several work cycles until the overall limit.
// The fixture holds the provider under two pointers, one for scripting and one for the summary
// settings, and both must refer to the same object.
const std::string kStagnationPause =
    "Work paused because repeated actions made no new progress after recovery. Completed actions are saved.";

// A scripted provider whose plain chat (the findings summary) answers with `summary`,
// or throws `summaryError` when one is set.
class SummarizingProvider : public ScriptedDevelopmentProvider {
public:
    std::string chat(const std::string&, const std::vector<ChatMessage>& messages, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        // Counted before the possible throw, so a failed summary request is counted as well. The
        // messages are also stored first, which lets a test inspect what a failing request
        // contained.
        ++summaryRequests;
        lastSummaryMessages = messages;
        if (summaryError) std::rethrow_exception(summaryError);
        return summary;
    }

    std::string summary;
    // Takes priority over the summary text when set. An exception_ptr keeps the original type when
    // rethrown, so the agent sees the same error a real provider would raise.
    std::exception_ptr summaryError;
    int summaryRequests = 0;
    std::vector<ChatMessage> lastSummaryMessages;
};

ScriptedDevelopmentProvider::Step callsOf(std::vector<DevelopmentToolCall> calls) {
    // The calls are captured by value because the step runs later, when the argument of this
    // function is long gone. The message text stays empty, so the round consists of tool calls
    // alone.
    return [calls](const TessalDevelopmentInferenceRequest&) {
        return DevelopmentStep(DevelopmentMessage("assistant", "", calls));
    };
}

class AgentStagnation : public AgentRunTest {
protected:
    void SetUp() override {
        // The base set-up goes first, so the provider assigned afterwards is the one that stays.
        AgentRunTest::SetUp();
        summarizing = std::make_shared<SummarizingProvider>();
        provider = summarizing;
    }

    // A first read, then three rounds repeating it.
    void scriptRepeatedReads() {
        write("notes.txt", "remember the parser\n");
        std::vector<ScriptedDevelopmentProvider::Step> steps;
        // The call ids run from r0 to r3 while tool and path stay the same. The rounds therefore
        // count as repeats because of what they do, not because of their ids.
        for (int round = 0; round < 4; ++round)
            steps.push_back(
                callsOf({DevelopmentToolCall("read_file", {{"path", "notes.txt"}}, "r" + std::to_string(round))}));
        provider->script(steps);
    }

    std::size_t countEvents(const std::string& message) const {
        const auto all = events.events();
        // Compares the entire message text, unlike the prefix counts used for requests.
        return static_cast<std::size_t>(
            std::ranges::count_if(all, [&](const DevelopmentEvent& event) { return event.message == message; }));
    }

    // The same object as `provider`, kept under its own type to reach the summary fields. A test
    // that replaces one has to replace the other.
    std::shared_ptr<SummarizingProvider> summarizing;
};

TEST_F(AgentStagnation, RepeatedRoundsReconsiderTwiceThenPauseWithTheSummary) {
    struct Row {
        std::string name;
        std::string summary;
        std::exception_ptr summaryError;
        std::string finalMessage;
        bool summaryDecision;
    };
    // The first summary loses its outer spaces and line break and is placed before the pause text.
    // The second consists of tool markup and is dropped without a note. The third fails with an
    // exception, which the run survives, and leaves a decision in the checkpoint.
    const std::vector<Row> rows = {
        {"a summary", "  The parser notes were read; nothing else changed.\n", nullptr,
         "The parser notes were read; nothing else changed.\n\n" + kStagnationPause, false},
        {"a summary with tool markup", "<tool_call>{\"name\":\"read_file\"}</tool_call>", nullptr, kStagnationPause,
         false},
        {"a summary over budget", "", std::make_exception_ptr(DevelopmentAgentError::contextBudget()), kStagnationPause,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        session = TessalDevelopmentSessionContext{Uuid::random(), Uuid::random(), std::nullopt, {}};
        events.clear();
        summarizing = std::make_shared<SummarizingProvider>();
        provider = summarizing;
        summarizing->summary = row.summary;
        summarizing->summaryError = row.summaryError;
        // Comes after the provider is replaced, since the steps are queued on whichever provider
        // is current.
        scriptRepeatedReads();
        auto inbox = std::make_shared<TessalSteeringInbox>();
        auto agent = makeAgent();
        auto runParameters = parameters("Read the parser notes");
        runParameters.steeringInbox = inbox;
        const DevelopmentResult result = agent->run(runParameters);

        EXPECT_EQ(result.finalMessage, row.finalMessage);
        EXPECT_FALSE(result.isComplete);
        // One first read and three repeats. The first two repeats each bring a reconsideration and
        // the third brings the pause; the summary request is not counted as a step.
        EXPECT_EQ(result.steps, 4);
        EXPECT_EQ(countEvents("Reconsidering the remaining work"), 2u);
        EXPECT_EQ(summarizing->summaryRequests, 1);
        // The pause closed the inbox.
        EXPECT_FALSE(inbox->append(TessalSteeringMessage(Uuid::random(), "late")));
        // The two rounds after the first repeat carried the stagnation note.
        const auto requests = provider->requests();
        ASSERT_EQ(requests.size(), 4u);
        for (std::size_t index = 0; index < requests.size(); ++index) {
            const bool noted = std::ranges::any_of(requests[index].messages, [](const DevelopmentMessage& message) {
                return message.content.starts_with(
                    "The last tool round made no new progress. Repeated or unsuccessful "
                    "actions: read_file");
            });
            // Requests 0 and 1 go out before a repeat has happened. The first repeat is the reply
            // to request 1, so its note is first seen in request 2 and is there again in request
            // 3.
            EXPECT_EQ(noted, index >= 2) << index;
        }
        auto saved = checkpoint();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->lifecycle.status, TessalDevelopmentTaskStatus::interrupted);
        const auto& decisions = saved->progress.context.decisions;
        // One decision per reconsideration, matching the two events counted above. The pause
        // itself adds none of this text.
        EXPECT_EQ(std::ranges::count(decisions,
                                     "Repeated actions made no new progress. Reconsider the remaining plan "
                                     "instead of repeating them."),
                  2);
        EXPECT_EQ(
            std::ranges::count(decisions, "The final findings summary was unavailable. Tool execution stayed paused."),
            row.summaryDecision ? 1 : 0);
    }
}

// A model may give two calls of one batch the same id; each still gets its one reply.
TEST_F(AgentStagnation, CallsSharingAnIdEachGetOneReply) {
    write("notes.txt", "remember the parser\n");
    // The two calls use different tools, and the second has no arguments, so the shared id is all
    // they have in common.
    provider->script({callsOf({DevelopmentToolCall("read_file", {{"path", "notes.txt"}}, "same"),
                               DevelopmentToolCall("list_files", {}, "same")}),
                      [](const TessalDevelopmentInferenceRequest&) {
                          return DevelopmentStep(DevelopmentMessage("assistant", "The notes mention the parser."));
                      }});
    auto agent = makeAgent();
    agent->run(parameters("Read the parser notes"));
    const auto requests = provider->requests();
    ASSERT_EQ(requests.size(), 2u);
    // Counted in the second request, which carries the replies to the first round. Matching
    // replies to calls by id alone could lose one of them and give 1.
    EXPECT_EQ(std::ranges::count_if(requests[1].messages,
                                    [](const DevelopmentMessage& message) {
                                        return message.role == "tool" && message.toolCallID == "same";
                                    }),
              2);
}

TEST_F(AgentStagnation, SteeringQueuedJustBeforeThePauseReachesTheSummary) {
    scriptRepeatedReads();
    summarizing->summary = "Findings.";
    auto inbox = std::make_shared<TessalSteeringInbox>();
    std::vector<std::string> acknowledged;
    auto agent = makeAgent();
    auto runParameters = parameters("Read the parser notes");
    runParameters.steeringInbox = inbox;
    // Collects the messages the run confirms, so the test can show that the late message was
    // confirmed exactly once.
    runParameters.onSteeringApplied = [&](const TessalSteeringMessage& message) {
        acknowledged.push_back(message.content);
    };
    // Sent after the last call of the third repeat was answered, when no later call
    // drains the inbox.
    int finishedReads = 0;
    // The recording handler is kept and called from the new one. Replacing it outright would leave
    // the event list empty, and the check for zero update events would prove nothing.
    auto record = events.handler();
    runParameters.onEvent = [&](const DevelopmentEvent& event) {
        record(event);
        // The counter goes up only for finished reads, because && skips the increment for other
        // events. The fourth is the first read plus three repeats, the last tool call before the
        // pause.
        if (event.message == "read_file finished" && ++finishedReads == 4)
            inbox->append(TessalSteeringMessage(Uuid::random(), "Also mention the lexer"));
    };
    const DevelopmentResult result = agent->run(runParameters);

    EXPECT_EQ(result.finalMessage, "Findings.\n\n" + kStagnationPause);
    EXPECT_EQ(acknowledged, std::vector<std::string>{"Also mention the lexer"});
    // Acknowledged without an event of its own.
    EXPECT_EQ(countEvents("Applying your update"), 0u);
    // The message must appear as a user message in the summary request, so the findings can still
    // take it into account.
    EXPECT_TRUE(std::ranges::any_of(summarizing->lastSummaryMessages, [](const ChatMessage& message) {
        return message.role == "user" && message.content == "Also mention the lexer";
    }));
    // Saved as guidance too, so a later continuation of the task keeps it.
    EXPECT_EQ(checkpoint()->progress.context.guidance, std::vector<std::string>{"Also mention the lexer"});
}

TEST_F(AgentStagnation, QuickEffortPausesAtTheOverallSafetyLimit) {
    std::vector<ScriptedDevelopmentProvider::Step> steps;
    // 144 rounds are 12 cycles of 12 rounds. The script ends exactly at the limit, so the run must
    // stop without asking for another reply.
    for (int round = 0; round < 144; ++round) {
        // A different path in every round makes each write new progress, which keeps the
        // stagnation pause from ending the run first.
        const std::string path = "notes/n" + std::to_string(round) + ".txt";
        steps.push_back(callsOf({DevelopmentToolCall("write_file", {{"path", path}, {"content", "note\n"}})}));
    }
    provider->script(steps);
    auto agent = makeAgent();
    const DevelopmentResult result = agent->run(parameters("Write one note per step", AgentEffort::quick));

    EXPECT_EQ(result.steps, 144);
    EXPECT_FALSE(result.isComplete);
    EXPECT_EQ(result.finalMessage,
              "Work paused at the overall task safety limit. Completed actions and remaining work are saved.");
    EXPECT_EQ(result.changedFiles.size(), 144u);
    EXPECT_EQ(provider->requests().size(), 144u);
    // A new cycle every 12 rounds: before rounds 13, 25, ... 133.
    const auto all = events.events();
    // Holds step texts and cycle changes in one list, in the order they happened, so the position
    // of a change between two steps can be checked.
    std::vector<std::string> steps12;
    std::size_t continued = 0;
    for (const auto& event : all) {
        if (event.message == "Continuing unfinished work") {
            ++continued;
            steps12.push_back("continue");
        } else if (event.message == "Considering the next step") {
            steps12.push_back(event.content.value_or(""));
        }
    }
    // Twelve cycles have eleven changes between them; the end of the last cycle is the pause and
    // not another continuation.
    EXPECT_EQ(continued, 11u);
    // The highest index read below is 13, so at least 14 entries are needed.
    ASSERT_GE(steps12.size(), 14u);
    EXPECT_EQ(steps12[11], "Step 12 of 12");
    // Indexes 0 to 11 hold the steps of the first cycle, so its change sits at 12, and index 13
    // shows the step number starting again at 1.
    EXPECT_EQ(steps12[12], "continue");
    EXPECT_EQ(steps12[13], "Step 1 of 12");
    // Shows that the run ended at the limit and was not slowed by stagnation on the way.
    EXPECT_EQ(countEvents("Reconsidering the remaining work"), 0u);
}

}  // namespace
}  // namespace tessal::test
