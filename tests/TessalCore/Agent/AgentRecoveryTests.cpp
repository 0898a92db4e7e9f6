// Replies the run cannot use, inference errors it recovers from within bounds, and goals
// it refuses before anything starts.

#include <gtest/gtest.h>

#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalModelData/Ollama/TessalDevelopmentReplyFailure.h"

namespace tessal::test {
namespace {

// Both notes are matched as prefixes of the message, so the text that follows them may change
// without breaking the table.
constexpr const char* kEmptyReplyNote = "The previous inference returned no visible answer or native tool call.";
constexpr const char* kOutputLimitNote = "The previous inference reached its output limit before completing";

// What a run ended with: its result, or the message of the error it threw.
struct RunOutcome {
    // Empty when the run threw. In that case `error` holds the message; otherwise `error` stays
    // empty.
    std::optional<DevelopmentResult> result;
    std::string error;
};

// Turns a throwing run into a value, so that one table can hold both successes and failures.
// `Error` is caught first because its `message()` is the text the rows compare with; other
// standard exceptions fall back to `what()`.
RunOutcome agentRunOutcome(DevelopmentAgent& agent, const DevelopmentRunParameters& parameters) {
    try {
        return {agent.run(parameters), {}};
    } catch (const Error& error) {
        return {std::nullopt, error.message()};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}

// Every call builds the same fixed diagnostic, so the summary the test computes equals the one in
// the run's events. The wrapped `incompleteStream` error is what the run reports once its
// recoveries are used up.
TessalDevelopmentReplyFailure malformedLocalReply() {
    TessalOllamaReplyDiagnostic diagnostic;
    diagnostic.request = {8192, 4096, 1200, 300};
    diagnostic.response.finishReason = "stop";
    return TessalDevelopmentReplyFailure(LocalAIError::incompleteStream(), diagnostic);
}

class AgentRecovery : public AgentRunTest {};

TEST_F(AgentRecovery, RecoveryTable) {
    using Provider = ScriptedDevelopmentProvider;
    const std::string malformedSummary = malformedLocalReply().diagnostic().summary();
    const auto outputLimit = Provider::failure(ModelProviderError::outputLimitReached());
    const auto contextBudget = Provider::failure(DevelopmentAgentError::contextBudget());
    const auto malformed = Provider::failure(malformedLocalReply());
    // Whitespace alone counts as no visible answer, so this reply must trigger a recovery just as
    // an empty one does.
    const auto blank = Provider::reply(" \n\t ");
    const auto done = Provider::reply("Done.");
    // The count is that of recoveries already used, so it starts at 0: the first output limit
    // gives "Inference recovery 0 of 2: reason=max_output_tokens". The third failure is still
    // announced, as "2 of 2", before the run ends.
    auto recovery = [](int count, const std::string& summary) {
        return "Inference recovery " + std::to_string(count) + " of 2: " + summary;
    };

    struct Row {
        std::string name;
        // One step per expected request; the number of requests is later compared with this size.
        std::vector<Provider::Step> steps;
        // The final message, or the error's message when `fails`.
        std::string outcome;
        bool fails;
        std::vector<std::string> recoveryEvents;
        // The note that ends the second request; empty: none.
        std::string secondRequestNote;
    };
    // A run may recover twice, and a third failure of the same kind ends it with that failure's
    // error. Output limits and malformed replies announce each recovery as an event, while blank
    // replies and context budget errors do so silently. A context budget retry also adds no note,
    // and a malformed reply reuses the note for blank ones. Connection errors and a fifth tool
    // call get no retry.
    const Row rows[] = {
        {"blank reply", {blank, done}, "Done.", false, {}, kEmptyReplyNote},
        {"output limit",
         {outputLimit, done},
         "Done.",
         false,
         {recovery(0, "reason=max_output_tokens")},
         kOutputLimitNote},
        {"malformed local reply", {malformed, done}, "Done.", false, {recovery(0, malformedSummary)}, kEmptyReplyNote},
        {"context budget", {contextBudget, done}, "Done.", false, {}, ""},
        {"third output limit ends the run",
         {outputLimit, outputLimit, outputLimit},
         ModelProviderError::outputLimitReached().message(),
         true,
         {recovery(0, "reason=max_output_tokens"), recovery(1, "reason=max_output_tokens"),
          recovery(2, "reason=max_output_tokens")},
         kOutputLimitNote},
        {"third blank reply ends the run",
         {blank, blank, blank},
         DevelopmentAgentError::invalidTool("The model returned no answer or native tool call after bounded recovery.")
             .message(),
         true,
         {},
         kEmptyReplyNote},
        {"third context budget ends the run",
         {contextBudget, contextBudget, contextBudget},
         DevelopmentAgentError::contextBudget().message(),
         true,
         {},
         ""},
        {"third malformed reply ends the run with its own error",
         {malformed, malformed, malformed},
         LocalAIError::incompleteStream().message(),
         true,
         {recovery(0, malformedSummary), recovery(1, malformedSummary), recovery(2, malformedSummary)},
         kEmptyReplyNote},
        {"a recovery that fails otherwise ends the run at once",
         {outputLimit, Provider::failure(LocalAIError::connectionFailed())},
         LocalAIError::connectionFailed().message(),
         true,
         {recovery(0, "reason=max_output_tokens")},
         kOutputLimitNote},
        {"another error gets no recovery",
         {Provider::failure(ModelProviderError::connectionFailed())},
         ModelProviderError::connectionFailed().message(),
         true,
         {},
         ""},
        {"five tool calls",
         {Provider::calls("Reading everything.", 5)},
         DevelopmentAgentError::invalidTool("Use at most four tools per round.").message(),
         true,
         {},
         ""},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets new ids, a new provider and cleared events before its agent is made, so
        // that no saved task, request or event of an earlier row can satisfy the checks of this
        // one.
        session = {Uuid::random(), Uuid::random(), std::nullopt, {}};
        provider = std::make_shared<Provider>();
        provider->script(row.steps);
        events.clear();

        auto agent = makeAgent();
        RunOutcome outcome = agentRunOutcome(*agent, parameters("Fix the parser"));

        if (row.fails) {
            EXPECT_FALSE(outcome.result);
            EXPECT_EQ(outcome.error, row.outcome);
        } else {
            // A failed assertion leaves the whole test, so later rows do not run; the trace names
            // the row and the streamed error says why.
            ASSERT_TRUE(outcome.result) << outcome.error;
            EXPECT_EQ(outcome.result->finalMessage, row.outcome);
            // Recovered attempts do not count as steps: a limit followed by "Done." makes two
            // requests but one step.
            EXPECT_EQ(outcome.result->steps, 1);
        }
        std::vector<std::string> recoveries;
        for (const auto& event : events.events()) {
            // `content` is optional, so it is tested before it is read. Collecting every recovery
            // event, and not just looking for the expected ones, makes an extra or misplaced event
            // fail the row.
            if (event.content && event.content->starts_with("Inference recovery")) {
                EXPECT_EQ(event.message, "Considering the next step");
                recoveries.push_back(*event.content);
            }
        }
        EXPECT_EQ(recoveries, row.recoveryEvents);

        auto requests = provider->requests();
        // This also shows that a failed run stops asking: five tool calls end it after one
        // request, and a connection error during a recovery after two.
        EXPECT_EQ(requests.size(), row.steps.size());
        if (requests.size() >= 2) {
            // The note has to come last in the request. Where none is expected, the last message
            // must equal that of the first request, which proves that nothing was appended.
            const DevelopmentMessage& last = requests[1].messages.back();
            if (row.secondRequestNote.empty()) {
                EXPECT_EQ(last, requests[0].messages.back());
            } else {
                EXPECT_EQ(last.role, "system");
                EXPECT_TRUE(last.content.starts_with(row.secondRequestNote)) << last.content;
            }
        }

        auto saved = checkpoint();
        ASSERT_TRUE(saved);
        if (row.fails) {
            EXPECT_EQ(saved->lifecycle.status, TessalDevelopmentTaskStatus::failed);
            // The checkpoint keeps the same error text that the caller received.
            EXPECT_EQ(saved->lifecycle.detail, row.outcome);
            // The reply that broke the rules is not kept as the summary.
            EXPECT_EQ(saved->progress.context.summary, "");
        } else {
            EXPECT_EQ(saved->lifecycle.status, TessalDevelopmentTaskStatus::completed);
        }
        EXPECT_FALSE(agent->isRunning());
    }
}

TEST_F(AgentRecovery, SecondRecoveryDropsUserExchangesForTheRestOfTheRun) {
    // The saved task has the same goal as the run below, which picks it up again; its guidance is
    // the user message whose presence is followed through the requests.
    auto saved = saveUnfinishedTask(
        "Fix the parser", [](TessalDevelopmentTaskState& task) { task.recordGuidance("Keep the public API"); });
    // Two blank replies use both recoveries, so the third request is the last one allowed.
    provider->script({ScriptedDevelopmentProvider::reply(""), ScriptedDevelopmentProvider::reply(""),
                      ScriptedDevelopmentProvider::reply("Done.")});

    auto agent = makeAgent();
    DevelopmentResult result = agent->run(parameters("Fix the parser"));

    EXPECT_EQ(result.finalMessage, "Done.");
    // The role is compared as well as the text, so the guidance counts only when sent as its own
    // user message, not when it is mentioned in a system message.
    auto carriesGuidance = [](const TessalDevelopmentInferenceRequest& request) {
        return std::ranges::any_of(request.messages, [](const DevelopmentMessage& message) {
            return message.role == "user" && message.content == "Keep the public API";
        });
    };
    auto requests = provider->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(carriesGuidance(requests[0]));
    EXPECT_TRUE(carriesGuidance(requests[1]));
    // The first retry keeps the guidance and only adds a note. The second sends less, leaving out
    // user exchanges.
    EXPECT_FALSE(carriesGuidance(requests[2]));
    EXPECT_EQ(checkpoint(saved.id())->lifecycle.status, TessalDevelopmentTaskStatus::completed);
}

TEST_F(AgentRecovery, UnusableGoalsAreRefusedBeforeAnythingStarts) {
    struct Row {
        std::string name;
        std::string goal;
        DevelopmentAgentError::Kind kind;
    };
    // The kinds differ because the causes do: the first goal has nothing left after trimming,
    // while the second is valid text but, at 130,002 bytes with its two spaces, too large.
    const Row rows[] = {
        {"only spaces and line ends", "  \n\t \r\n ", DevelopmentAgentError::Kind::invalidGoal},
        // Measured untrimmed: such a goal travels as a text attachment.
        {"130,000 bytes", " " + std::string(130000, 'a') + " ", DevelopmentAgentError::Kind::contextBudget},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto agent = makeAgent();
        auto failure = agentFailureOf([&] { agent->run(parameters(row.goal)); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->first, row.kind);
        // A refusal must leave no trace: the agent is not left running, the provider is not even
        // asked for its models, and no chat directory is created.
        EXPECT_FALSE(agent->isRunning());
        EXPECT_TRUE(provider->modelRequests.empty());
        EXPECT_FALSE(std::filesystem::exists(chatStore().directoryURL()));
    }
}

// Four calls are the most a round may hold, one fewer than the failing row in the table, and
// missing text beside them does not make the reply blank.
TEST_F(AgentRecovery, FourCallsWithoutTextAreUsableAndAnnounceNothing) {
    provider->script({ScriptedDevelopmentProvider::calls("", 4), ScriptedDevelopmentProvider::reply("Done.")});
    auto agent = makeAgent();
    RunOutcome outcome = agentRunOutcome(*agent, parameters("Fix the parser"));
    // Only the limit error is ruled out here; how the run ends otherwise is not checked.
    EXPECT_NE(outcome.error, DevelopmentAgentError::invalidTool("Use at most four tools per round.").message());
    for (const auto& event : events.events()) {
        // With no text to show, the round must not produce an assistant event with an empty
        // message.
        if (event.kind == DevelopmentEvent::Kind::assistant) {
            EXPECT_FALSE(event.message.empty());
        }
    }
}

}  // namespace
}  // namespace tessal::test
