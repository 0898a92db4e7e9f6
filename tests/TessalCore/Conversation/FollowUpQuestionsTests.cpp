/*
 * Checks how one follow-up question is asked of a model and picked out of its reply. The parse
 * tests run a table of raw replies against the accepted form. The generate tests pass a scripted
 * provider in place of a model and a manual clock in place of real time, so time limits pass
 * without waiting for them. In the tests of timeout and cancellation, generate runs in a task of
 * its own while the test waits until the clock has sleepers, then moves the time or cancels the
 * task, and joins it before looking at the outcome.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Clock.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Conversation/FollowUpQuestions.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

// A model client whose chat does what the test says, recording what it was sent.
class ScriptedChatProvider : public ModelProvider {
public:
    explicit ScriptedChatProvider(std::function<std::string()> reply) : reply_(std::move(reply)) {}

    std::vector<LocalModel> models() override { return {}; }
    std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                     const std::optional<std::string>& systemPrompt, const TessalTokenHandler&) override {
        {
            // The lock covers the recording alone. It is released before reply_ runs, because a
            // scripted reply may block until it is cancelled.
            std::lock_guard lock(mutex_);
            ++calls;
            this->model = model;
            sent = messages;
            this->systemPrompt = systemPrompt;
        }
        return reply_();
    }
    // These tests need nothing but chat from a provider. A call to this method or to
    // developmentStep throws, so it cannot go unnoticed.
    LocalModel developmentModel(const std::string&, bool, AgentEffort) override { throw std::logic_error("unused"); }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        throw std::logic_error("unused");
    }
    using ModelProvider::developmentStep;

    // The tests read the fields below without taking this lock, so they must do so after generate
    // has returned.
    std::mutex mutex_;
    int calls = 0;
    std::string model;
    std::vector<ChatMessage> sent;
    std::optional<std::string> systemPrompt;

private:
    std::function<std::string()> reply_;
};

// A sleep counts from the moment it begins on the manual clock. Advancing before the other threads
// are asleep would give them a later deadline that the test never reaches, so each test waits here
// first. The pause of one millisecond is real time.
void waitForSleepers(const ManualClock& clock, int count) {
    while (clock.sleepers() < count) std::this_thread::sleep_for(1ms);
}

TEST(FollowUpQuestionsParse, Table) {
    struct Case {
        std::string name;
        std::string reply;
        std::vector<std::string> expected;
    };
    const std::string good = "How do I run it?";
    // A complete, valid reply. The last two rows pad it with spaces to an exact number of bytes.
    const std::string base = R"({"questions":["How do I run it?"]})";
    // Each letter is an e followed by a combining accent: two code points and three bytes, but one
    // character to a reader. With the question mark this makes 180 characters in 538 bytes, so the
    // row passes only if length is counted in characters as read.
    std::string accented;
    for (int index = 0; index < 179; ++index) accented += "e\u0301";
    accented += "?";
    // The result holds at most one question, the first that is valid. A reply of the wrong shape
    // is rejected as a whole: an extra key or a number in the list costs even a good question
    // beside it. A string that merely fails the rules for a question, such as "No.", is skipped
    // and the next one is tried. Length runs from 8 to 180 characters. The limit of 16,384 bytes
    // applies to the raw reply, as trailing spaces count towards it.
    const std::vector<Case> cases = {
        {"one question", R"({"questions":["How do I run it?"]})", {good}},
        {"surrounding white space", "\n  {\"questions\" : [\"  How do I run it?\\n\"]}  \n", {good}},
        {"json fence", "```json\n{\"questions\":[\"How do I run it?\"]}\n```", {good}},
        {"fence without language", "```\n{\"questions\":[\"How do I run it?\"]}\n```", {}},
        {"extra key", R"({"questions":["How do I run it?"],"answer":"x"})", {}},
        {"missing key", R"({"question":["How do I run it?"]})", {}},
        {"array", R"([{"questions":["How do I run it?"]}])", {}},
        {"number inside", R"({"questions":["How do I run it?",3]})", {}},
        {"not a list", R"({"questions":"How do I run it?"})", {}},
        {"invalid json", R"({"questions":["How do I run it?")", {}},
        {"empty list", R"({"questions":[]})", {}},
        {"four characters", R"({"questions":["Why?"]})", {}},
        {"eight characters", R"({"questions":["Why not?"]})", {"Why not?"}},
        {"seven characters", R"({"questions":["Why no?"]})", {}},
        {"180 characters", R"({"questions":[")" + std::string(179, 'q') + R"(?"]})", {std::string(179, 'q') + "?"}},
        {"181 characters", R"({"questions":[")" + std::string(180, 'q') + R"(?"]})", {}},
        {"180 accented characters", R"({"questions":[")" + accented + R"("]})", {accented}},
        {"tab inside", R"({"questions":["How do\tI run it?"]})", {}},
        {"format character inside", "{\"questions\":[\"How do\u200BI run it?\"]}", {}},
        {"full stop", R"({"questions":["Run it like this."]})", {}},
        {"tool call", R"({"questions":["Can you <tool_call> run it?"]})", {}},
        {"backticks", R"({"questions":["Should I run ```make```?"]})", {}},
        {"arabic question mark",
         "{\"questions\":[\"\u0643\u064A\u0641 \u0623\u0634\u063A\u0644\u0647\u061F\"]}",
         {"\u0643\u064A\u0641 \u0623\u0634\u063A\u0644\u0647\u061F"}},
        {"full-width question mark",
         "{\"questions\":[\"\u3069\u3046\u3084\u3063\u3066\u5B9F\u884C\u3059\u308B\uFF1F\"]}",
         {"\u3069\u3046\u3084\u3063\u3066\u5B9F\u884C\u3059\u308B\uFF1F"}},
        {"first valid of several",
         R"({"questions":["No.","What about tests?","How do I run it?"]})",
         {"What about tests?"}},
        {"accent and case duplicates",
         "{\"questions\":[\"Caf\u00E9 or tea?\",\"CAFE OR TEA?\"]}",
         {"Caf\u00E9 or tea?"}},
        {"16384 bytes", base + std::string(16384 - base.size(), ' '), {good}},
        {"16385 bytes", base + std::string(16385 - base.size(), ' '), {}},
    };
    for (const auto& row : cases) EXPECT_EQ(FollowUpQuestions::parse(row.reply), row.expected) << row.name;
}

TEST(FollowUpQuestionsParse, CaseAndAccentFold) {
    // One side has the accented letter as a single code point, the other as a letter and a
    // combining accent. Both must fold to the same text for duplicates to be found.
    EXPECT_EQ(text::caseAndAccentFolded("Caf\u00E9 or TEA?"), text::caseAndAccentFolded("cafe\u0301 or tea?"));
    EXPECT_EQ(text::caseAndAccentFolded("\u00C5ngstr\u00F6m"), "angstrom");
    EXPECT_EQ(text::caseAndAccentFolded("Stra\u00DFe"), "strasse");
    // Guards against a fold that drops more than case and accents.
    EXPECT_NE(text::caseAndAccentFolded("cafe"), text::caseAndAccentFolded("cafes"));
}

TEST(FollowUpQuestionsGenerate, SendsTheContextAndReturnsTheQuestion) {
    ManualClock clock;
    ScriptedChatProvider provider([] { return std::string(R"({"questions":["What about tests?"]})"); });
    // The prompt is 1,999 + 2 = 2,001 bytes. A cut at 2,000 would split the two-byte letter, so
    // the letter is dropped whole and 1,999 bytes are sent.
    const std::string prompt = std::string(1999, 'p') + "\u00E9";  // the cut falls inside the last letter
    auto questions = FollowUpQuestions::generate(provider, "llama3", prompt, "Use /usr/bin/make.", 12s, clock);
    EXPECT_EQ(questions, std::vector<std::string>{"What about tests?"});
    // This must be an ASSERT, since the lines after it index into sent.
    ASSERT_EQ(provider.sent.size(), 1u);
    EXPECT_EQ(provider.model, "llama3");
    EXPECT_EQ(provider.sent[0].role, "user");
    // The context is sent as one JSON object with the keys in this order, and slashes are written
    // with a backslash in front.
    EXPECT_EQ(provider.sent[0].content,
              R"({"userQuestion":")" + std::string(1999, 'p') + R"(","assistantAnswer":"Use \/usr\/bin\/make."})");
    EXPECT_FALSE(provider.sent[0].images);
    EXPECT_EQ(provider.systemPrompt, std::string(FollowUpQuestions::systemPrompt()));
    EXPECT_EQ(FollowUpQuestions::systemPrompt().size(), 968u);

    provider.sent.clear();
    // An empty prompt still leads to a request. The answer is cut to 8,000 bytes, so the last of
    // the 8,001 letters is missing.
    FollowUpQuestions::generate(provider, "llama3", "", std::string(8001, 'a'), 12s, clock);
    EXPECT_EQ(provider.sent[0].content, R"({"userQuestion":"","assistantAnswer":")" + std::string(8000, 'a') + R"("})");
}

TEST(FollowUpQuestionsGenerate, BlankAnswerCallsNoModel) {
    ManualClock clock;
    ScriptedChatProvider provider([] { return std::string(); });
    // Without an answer there is nothing to follow up, so white space alone ends the call before
    // the provider is reached.
    EXPECT_TRUE(FollowUpQuestions::generate(provider, "m", "Q", " \n\t\n", 12s, clock).empty());
    EXPECT_EQ(provider.calls, 0);
}

TEST(FollowUpQuestionsGenerate, LateAnswerTimesOut) {
    ManualClock clock;
    std::atomic<bool> stopped{false};
    ScriptedChatProvider provider([&] {
        // Answers after 13 seconds unless it is cancelled first.
        if (!clock.sleepFor(13s, task::currentStopToken())) {
            stopped = true;
            throw CancellationError();
        }
        return std::string(R"({"questions":["Too late?"]})");
    });
    std::optional<FollowUpQuestions::RequestError::Kind> failure;
    Task caller([&] {
        try {
            FollowUpQuestions::generate(provider, "m", "Q", "A", 12s, clock);
        } catch (const FollowUpQuestions::RequestError& error) {
            failure = error.kind();
        }
    });
    // The two sleepers are the 12-second limit in generate and the 13-second reply above.
    waitForSleepers(clock, 2);
    // At 12 seconds the limit is reached while the reply still has one second to go, so the reply
    // can end only by being cancelled.
    clock.advance(12s);
    caller.join();
    EXPECT_EQ(failure, FollowUpQuestions::RequestError::Kind::timedOut);
    // The flag is already set when generate has thrown, and no sleeper remains: generate does not
    // leave the request running behind it.
    EXPECT_TRUE(stopped);
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST(FollowUpQuestionsGenerate, ProviderFailurePassesThrough) {
    ManualClock clock;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit the provider's function type.
    ScriptedChatProvider provider([]() -> std::string { throw std::runtime_error("HTTP 500"); });
    try {
        FollowUpQuestions::generate(provider, "m", "Q", "A", 12s, clock);
        // Reached only if generate returns instead of throwing.
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "HTTP 500");
    }
    // The timer for the limit must be gone as well when the request fails early.
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST(FollowUpQuestionsGenerate, CallerCancellationStopsTheRequest) {
    ManualClock clock;
    std::atomic<bool> providerStopped{false};
    ScriptedChatProvider provider([&] {
        // Blocks until its own task is cancelled, then still hands back a reply.
        std::mutex mutex;
        // The _any variant is needed because it has the wait that takes a stop token.
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is always false and nothing notifies the variable, so a stop request is
        // the only way out of this wait.
        wake.wait(lock, task::currentStopToken(), [] { return false; });
        providerStopped = true;
        return std::string(R"({"questions":["After cancellation?"]})");
    });
    std::atomic<bool> cancelled{false};
    Task caller([&] {
        try {
            FollowUpQuestions::generate(provider, "m", "Q", "A", 12s, clock);
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // Only the time limit sleeps on the clock here, as the reply waits on its own condition
    // variable. The clock is never advanced, so the limit cannot be what ends the call.
    waitForSleepers(clock, 1);
    caller.cancel();
    caller.join();
    // The provider did return a valid reply, but cancellation wins: the caller gets
    // CancellationError and not the question.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(providerStopped);
}

}  // namespace
}  // namespace tessal
