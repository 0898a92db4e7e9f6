/*
 * Tests request_user_input from the model's call to the stored answer: what the model receives,
 * what is saved as guidance, and what happens when no answer can be had. QuestionDesk plays the
 * application, keeping each request together with its stop token and its one-shot reply, and
 * answers from a separate thread. Tests wait on its gate before they cancel, so the question is
 * known to be pending at that point. An accepted answer travels twice, shortened in the tool reply
 * and whole in a user message that is also saved in the checkpoint.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/Agent/TessalUserInputTool.h"

namespace tessal::test {
namespace {

using ::testing::HasSubstr;
using Provider = ScriptedDevelopmentProvider;

// For {"a"} this gives {"questions":[{"id":"a","question":"Which a?"}]}. The ids are not escaped,
// so they must be plain text.
std::string questionArguments(const std::vector<std::string>& ids) {
    std::string json = R"({"questions":[)";
    for (std::size_t index = 0; index < ids.size(); ++index) {
        if (index > 0) json += ",";
        json += R"({"id":")" + ids[index] + R"(","question":"Which )" + ids[index] + R"(?"})";
    }
    return json + "]}";
}

// The application's side of the questions: records every request and answers it from
// a thread of its own, with what `answer` makes of the request (nothing: never answers).
class QuestionDesk {
public:
    using Answer = std::function<std::optional<TessalUserInputResponse>(const TessalUserInputRequest&)>;

    explicit QuestionDesk(Answer answer) : answer_(std::move(answer)) {}
    // A std::thread that is still joinable when destroyed ends the program, so the answering
    // threads are joined here. Tests declare the desk before the agent, so the agent, whose
    // handler points to the desk, is destroyed first.
    ~QuestionDesk() {
        for (auto& thread : threads_) thread.join();
    }

    DevelopmentAgent::RequestUserInput handler() {
        return [this](const TessalUserInputRequest& request, std::stop_token withdrawn,
                      OneShotReply<TessalUserInputResponse> reply) {
            // Held while answer_ runs, so an answer function must not call the desk's own methods:
            // the mutex is not recursive. The three lists grow together under it, so one index
            // means the same question in each.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            withdrawn_.push_back(withdrawn);
            replies_.push_back(reply);
            // Without a response no thread is started and the question stays open. The thread gets
            // copies of the reply and the response, so it does not touch the desk's members.
            if (auto response = answer_(request))
                threads_.emplace_back([reply, response = *response] { reply(response); });
            // Opened after the request, token and reply are stored, so a test that wakes up here
            // can read index 0.
            asked_.open();
        };
    }
    std::vector<TessalUserInputRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::stop_token withdrawn(std::size_t index) {
        std::lock_guard lock(mutex_);
        return withdrawn_.at(index);
    }
    // Passes on what the one-shot reply reports: false means that the answer was not taken.
    bool answerLate(std::size_t index, TessalUserInputResponse response) {
        std::lock_guard lock(mutex_);
        return replies_.at(index)(std::move(response));
    }
    Gate& asked() { return asked_; }

private:
    Answer answer_;
    std::mutex mutex_;
    std::vector<TessalUserInputRequest> requests_;
    std::vector<std::stop_token> withdrawn_;
    std::vector<OneShotReply<TessalUserInputResponse>> replies_;
    std::vector<std::thread> threads_;
    Gate asked_;
};

// Copies the request's id and gives the same value to each question, which makes the response
// match what is pending.
TessalUserInputResponse answering(const TessalUserInputRequest& request, const std::string& value) {
    TessalUserInputResponse response;
    response.requestID = request.id;
    for (const auto& question : request.questions) response.answers.emplace_back(question.id, value);
    return response;
}

std::vector<std::string> eventMessages(const EventRecorder& events, DevelopmentEvent::Kind kind) {
    std::vector<std::string> messages;
    for (const auto& event : events.events()) {
        if (event.kind == kind) messages.push_back(event.message);
    }
    return messages;
}

class RunQuestions : public AgentRunTest {};

// Three answers of 2000 characters make 6000, more than the 4000 the tool reply may hold, so the
// reply has to be cut.
TEST_F(RunQuestions, LongAnswersAreCutInTheReplyButReachTheModelWholeAndAreSaved) {
    const std::string value(2000, 'a');
    QuestionDesk desk([&](const TessalUserInputRequest& request) { return answering(request, value); });
    provider->script({Provider::toolCalls({modelCall("request_user_input", questionArguments({"a", "b", "c"}), "q1")}),
                      Provider::reply("Thanks.")});
    auto agent = makeAgent(desk.handler());
    DevelopmentResult result = agent->run(parameters("Tidy the notes"));

    EXPECT_EQ(result.finalMessage, "Thanks.");
    const auto requests = provider->requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string reply = toolReplyIn(requests[1], "q1");
    EXPECT_LE(reply.size(), 4000u);
    EXPECT_THAT(reply, HasSubstr(R"("ok":true)"));
    EXPECT_THAT(reply, HasSubstr(R"("truncated":true)"));
    // The clarification follows the batch and carries every answer in full.
    const DevelopmentMessage& last = requests[1].messages.back();
    EXPECT_EQ(last.role, "user");
    EXPECT_THAT(last.content, HasSubstr(std::string(TessalUserInputTool::answerContextIntroduction)));
    // The search moves on by one character, so a longer run of the letter would be counted more
    // than once. Three hits thus mean three runs of exactly 2000.
    std::size_t whole = 0;
    for (std::size_t at = last.content.find(value); at != std::string::npos; at = last.content.find(value, at + 1))
        ++whole;
    EXPECT_EQ(whole, 3u);
    // The text saved as guidance is the same as the message the model got, so a continued task has
    // the full answers too.
    EXPECT_EQ(checkpoint()->progress.context.guidance.back(), last.content);
    EXPECT_EQ(eventMessages(events, DevelopmentEvent::Kind::toolStarted),
              std::vector<std::string>{"Waiting for your answer"});
    EXPECT_EQ(eventMessages(events, DevelopmentEvent::Kind::toolFinished),
              std::vector<std::string>{"Your answer was received"});
}

// The allowance is tested before the question is shown, so the user is not asked for an answer
// that could not be saved.
TEST_F(RunQuestions, AFullGuidanceAllowanceRefusesBeforeTheUserIsAsked) {
    saveUnfinishedTask("Tidy the notes", [](TessalDevelopmentTaskState& task) {
        // 64 short notes, "Note 0" to "Note 63", leave no room for one more entry.
        for (int index = 0; index < 64; ++index)
            task.progress.context.guidance.push_back("Note " + std::to_string(index));
    });
    // Would answer if it were asked, so a wrongly sent question shows up in desk.requests() and
    // does not leave the run waiting.
    QuestionDesk desk([&](const TessalUserInputRequest& request) { return answering(request, "yes"); });
    provider->script({Provider::toolCalls({modelCall("request_user_input", questionArguments({"a"}), "q1")}),
                      Provider::reply("Fine.")});
    auto agent = makeAgent(desk.handler());
    agent->run(parameters("Tidy the notes"));

    EXPECT_TRUE(desk.requests().empty());
    EXPECT_THAT(toolReplyIn(provider->requests()[1], "q1"),
                HasSubstr("The task's saved user guidance exceeds its bounded storage allowance."));
    EXPECT_TRUE(eventMessages(events, DevelopmentEvent::Kind::toolStarted).empty());
}

TEST_F(RunQuestions, AMismatchedAnswerIsReportedAndTheBatchsNextQuestionIsStillAsked) {
    QuestionDesk desk([&](const TessalUserInputRequest& request) -> std::optional<TessalUserInputResponse> {
        // The request id is right but the answer names the question "other" where "a" was asked,
        // so the mismatch lies in the question ids alone.
        if (request.questions.front().id == "a") return TessalUserInputResponse(request.id, {{"other", "yes"}});
        return answering(request, "blue");
    });
    // Both calls are in one batch, so both replies arrive in the same following request.
    provider->script({Provider::toolCalls({modelCall("request_user_input", questionArguments({"a"}), "q1"),
                                           modelCall("request_user_input", questionArguments({"b"}), "q2")}),
                      Provider::reply("Fine.")});
    auto agent = makeAgent(desk.handler());
    agent->run(parameters("Tidy the notes"));

    EXPECT_EQ(desk.requests().size(), 2u);
    const auto requests = provider->requests();
    EXPECT_THAT(toolReplyIn(requests[1], "q1"), HasSubstr("The answer does not match the pending questions."));
    EXPECT_THAT(replyOutput(toolReplyIn(requests[1], "q2")), HasSubstr(R"("questionID":"b","value":"blue")"));
    // One entry, from "b": the rejected answer to "a" must not be kept as guidance.
    EXPECT_EQ(checkpoint()->progress.context.guidance.size(), 1u);
}

TEST_F(RunQuestions, WithoutAHandlerTheQuestionIsUnavailableAndNothingWaits) {
    provider->script({Provider::toolCalls({modelCall("request_user_input", questionArguments({"a"}), "q1")}),
                      Provider::reply("Fine.")});
    // Without a handler there is nobody to ask, so the call has to be answered at once; a wait
    // here would hang the test.
    auto agent = makeAgent();
    agent->run(parameters("Tidy the notes"));

    EXPECT_THAT(toolReplyIn(provider->requests()[1], "q1"),
                HasSubstr("Interactive questions are unavailable in this run."));
    EXPECT_TRUE(eventMessages(events, DevelopmentEvent::Kind::toolStarted).empty());
}

TEST_F(RunQuestions, CancellingWhileTheQuestionIsShownStopsTheRunAndDropsALateAnswer) {
    // Records the question but never answers it, so the run can end only through the cancel.
    QuestionDesk desk([](const TessalUserInputRequest&) { return std::nullopt; });
    provider->script({Provider::toolCalls({modelCall("request_user_input", questionArguments({"a"}), "q1")})});
    auto agent = makeAgent(desk.handler());
    std::promise<bool> cancelled;
    Task worker([&] {
        try {
            agent->run(parameters("Tidy the notes"));
            cancelled.set_value(false);
        } catch (const CancellationError&) {
            cancelled.set_value(true);
        }
    });
    // Cancelling before the question has reached the desk would leave no token or reply at index 0
    // for the checks below.
    desk.asked().wait();
    worker.cancel();
    EXPECT_TRUE(cancelled.get_future().get());
    worker.join();

    // The application learns through this token that the question is withdrawn and can take it off
    // the screen.
    EXPECT_TRUE(desk.withdrawn(0).stop_requested());
    // The answer matches the question and would have been accepted in time; it is turned down
    // because the run is over.
    EXPECT_FALSE(desk.answerLate(0, answering(desk.requests()[0], "late")));
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
    EXPECT_TRUE(checkpoint()->progress.context.guidance.empty());
    EXPECT_FALSE(agent->isRunning());
}

// Here the cancellation comes from the handler and not from the task. It must leave run() as an
// exception and not become a failed tool reply the model could continue from.
TEST_F(RunQuestions, AHandlerThatThrowsACancellationStopsTheRun) {
    provider->script({Provider::toolCalls({modelCall("request_user_input", questionArguments({"a"}), "q1")})});
    auto agent = makeAgent([](const TessalUserInputRequest&, std::stop_token, OneShotReply<TessalUserInputResponse>) {
        throw CancellationError();
    });
    EXPECT_THROW(agent->run(parameters("Tidy the notes")), CancellationError);
    EXPECT_EQ(checkpoint()->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
}

}  // namespace
}  // namespace tessal::test
